// A Wayland desktop for tests: weston on its X11 backend, in a window of an
// Xvfb of the test's own (x_session.h), drawing on the processor (pixman),
// with a socket name and a runtime directory of its own, so that it meets no
// other compositor on the machine. xdotool's keys to weston's window reach
// the Wayland client that has the focus; weston-screenshooter (weston's
// debug protocol is on) takes the whole output.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace velota::testing {

class WaylandSession {
 public:
  // An output of this size, e.g. "1280x960".
  explicit WaylandSession(int width, int height);
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  const std::string& problem() const { return problem_; }

  // How a client starts here: WAYLAND_DISPLAY and XDG_RUNTIME_DIR of this
  // compositor, `more`, and no DISPLAY, so that it cannot take the X server.
  ChildProcess::Setup client(ChildProcess::Environment more) const;

  // The output's picture as a PNG in `dir`, or nullopt.
  std::optional<std::filesystem::path> screenshot(const std::filesystem::path& dir) const;

 private:
  XSession x_;
  std::filesystem::path dir_;
  std::string socket_;
  std::string problem_;
  std::optional<ChildProcess> weston_;
};

}  // namespace velota::testing
