// A real X display for desktop tests: Xvfb on a display number it finds
// free itself (-displayfd), so that it meets no other X server on the
// machine, with openbox as its window manager; and the commands such a test
// runs there (xdotool, import).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace velota::testing {

// The display, for as long as the object lives. Sets DISPLAY for this
// process (so children inherit it); the problem is empty when it runs.
class XSession {
 public:
  explicit XSession(bool window_manager = true, const std::string& screen = "1600x1200x24");
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  const std::string& problem() const { return problem_; }
  const std::string& display() const { return display_; }

 private:
  std::filesystem::path dir_;
  std::string display_;
  std::string problem_;
  std::optional<ChildProcess> server_;
  std::optional<ChildProcess> manager_;
};

// Runs a command to its end (run_child) with DISPLAY as set; its standard
// output, or nullopt when it failed.
std::optional<std::string> run_command(const std::vector<std::string>& argv);

// The game's window (titled Velota, or Velota - replay) of this process id, waiting for it
// up to `limit`.
std::optional<std::string> find_window(pid_t pid, std::chrono::milliseconds limit);
// The size of a window as xdotool reports it.
std::optional<std::pair<int, int>> window_size(const std::string& window);
// The size of the game's window of this process id, waiting for it up to
// `limit`: a window that goes before its size is read (SDL may make the
// window anew once it has chosen how to draw) is looked for again.
std::optional<std::pair<int, int>> game_window_size(pid_t pid, std::chrono::milliseconds limit);

}  // namespace velota::testing
