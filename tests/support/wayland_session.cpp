/*
 * Brings up weston inside a private X server and tells clients how to reach it. The constructor
 * goes step by step and stops at the first failure with problem_ set, so the object exists even
 * when it is unusable, and problem() must be empty before client() or screenshot() is of use.
 * Weston finds its X server through the DISPLAY that XSession has put into this process's
 * environment.
 */
#include "tests/support/wayland_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace velota::testing {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartLimit = 20s;
constexpr auto kShotLimit = 10s;

}  // namespace

WaylandSession::WaylandSession(int width, int height) : x_(false, "1600x1200x24") {
  if (!x_.problem().empty()) {
    problem_ = x_.problem();
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "velota-wayland-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "no temporary directory";
    return;
  }
  dir_ = pattern;
  fs::create_directory(dir_ / "runtime");
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  // The process id keeps test processes apart; two sessions in one process share the name but not
  // the runtime directory.
  socket_ = "velota-test-" + std::to_string(getpid());
  weston_.emplace(std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman",
                                           "--debug", "--idle-time=0", "--socket=" + socket_,
                                           "--width=" + std::to_string(width),
                                           "--height=" + std::to_string(height)},
                  ChildProcess::Setup{{{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()}},
                                      {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"},
                                      std::nullopt},
                  dir_, "weston");
  // The socket is there once weston takes clients.
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  // Ends on the socket, on weston's death or after 20 s; the check after it tells success from the
  // other two.
  while (!fs::exists(dir_ / "runtime" / socket_) && weston_->running() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  if (!fs::exists(dir_ / "runtime" / socket_)) {
    problem_ = "weston did not start: " + weston_->err();
    return;
  }
  // The keys xdotool sends go to the window under the pointer: weston's.
  if (!run_command(
          {"xdotool", "mousemove", std::to_string(width / 2), std::to_string(height / 2)})) {
    problem_ = "xdotool cannot move the pointer";
  }
}

// Weston goes first: its socket and logs lie in dir_, and the X server it draws on lasts until x_
// is destroyed after this body.
WaylandSession::~WaylandSession() {
  weston_.reset();
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

ChildProcess::Setup WaylandSession::client(ChildProcess::Environment more) const {
  ChildProcess::Setup setup;
  setup.environment = {{"WAYLAND_DISPLAY", socket_},
                       {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()}};
  for (auto& variable : more) setup.environment.push_back(std::move(variable));
  setup.unset = {"DISPLAY"};
  return setup;
}

std::optional<fs::path> WaylandSession::screenshot(const fs::path& dir) const {
  // Emptied for each shot, so that a PNG found there is from this one; a path returned earlier for
  // the same dir is gone by then.
  const fs::path into = dir / "shots";
  std::error_code ignored;
  fs::remove_all(into, ignored);
  fs::create_directories(into);
  ChildProcess::Setup setup = client({});
  setup.directory = into;
  ChildProcess shooter({"weston-screenshooter"}, setup, dir, "screenshooter");
  // A timeout leaves the optional empty, which also differs from 0.
  if (shooter.ended_within(kShotLimit) != 0) return std::nullopt;
  for (const fs::directory_entry& entry : fs::directory_iterator(into)) {
    if (entry.path().extension() == ".png") return entry.path();
  }
  return std::nullopt;
}

}  // namespace velota::testing
