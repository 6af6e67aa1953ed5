/*
 * Starts Xvfb and, if asked, openbox, and wraps the xdotool calls that look for windows there.
 * Xvfb picks its display number and reports it through a pipe; the constructor then puts it into
 * this process's DISPLAY, from where openbox and the commands of run_command() inherit it. The
 * destructor does not restore DISPLAY. The lookups build on each other: game_window_size() calls
 * find_window() and window_size(), which both go through run_command().
 */
#include "tests/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/child_process.h"

namespace velota::testing {

namespace {

using namespace std::chrono_literals;

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A server that had to be killed leaves its lock and socket behind for the
// next server to sort out: they go with it.
void remove_leftovers(const std::string& number, pid_t server) {
  const std::filesystem::path lock = "/tmp/.X" + number + "-lock";
  // The number may belong to another server by now. The lock holds its owner's process id as text;
  // a missing lock reads as empty, which atoi turns into 0, no server's id.
  if (std::atoi(contents(lock).c_str()) != server) return;
  std::error_code ignored;
  std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
  std::filesystem::remove(lock, ignored);
}

}  // namespace

XSession::XSession(bool window_manager, const std::string& screen) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velota-x-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "no temporary directory";
    return;
  }
  dir_ = pattern;
  int ends[2];
  if (pipe(ends) != 0) {
    problem_ = "no pipe";
    return;
  }
  // The write end goes to Xvfb, the read end to no child.
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen",
                                           "0", screen, "-nolisten", "tcp",
                                           // Without it the server resets whenever its last
                                           // client leaves, and a program connecting meanwhile
                                           // is refused.
                                           "-noreset"},
                  ChildProcess::Environment{}, dir_, "xvfb");
  // With this copy open, an Xvfb that dies at start would never give end of file, and the loop
  // below would wait out the full 30 s.
  close(ends[1]);
  // Xvfb writes the display number it took once it accepts clients.
  std::string number;
  pollfd watch{ends[0], POLLIN, 0};
  // The 30 s apply to each byte. For "99" and a newline, two digits are kept and the newline ends
  // the loop; a timeout or end of file before the first digit leaves number empty.
  while (poll(&watch, 1, 30000) > 0) {
    char c = 0;
    if (read(ends[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(ends[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start: " + server_->err();
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  if (!window_manager) return;
  const std::filesystem::path ready = dir_ / "wm-ready";
  // openbox runs the startup command once it is up, so the touched file marks it ready; the loop
  // below sleeps at most 500 times 20 ms, 10 s.
  manager_.emplace(std::vector<std::string>{"openbox", "--startup", "touch " + ready.string()},
                   ChildProcess::Environment{}, dir_, "openbox");
  for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
    std::this_thread::sleep_for(20ms);
  if (!std::filesystem::exists(ready)) problem_ = "openbox did not start: " + manager_->err();
}

XSession::~XSession() {
  manager_.reset();
  if (server_) {
    // Xvfb has been seen to take a SIGTERM and go on waiting for clients:
    // the grace is bounded, then it is killed.
    const pid_t pid = server_->pid();
    // 128 + SIGKILL, 137, stands for a server that had to be killed; substr(1) turns ":99" into
    // "99".
    if (server_->end() == 128 + SIGKILL && !display_.empty()) {
      remove_leftovers(display_.substr(1), pid);
    }
    server_.reset();
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// An empty string is success without output, so callers test the optional and not the text.
std::optional<std::string> run_command(const std::vector<std::string>& argv) {
  ChildRun run;
  try {
    run = run_child(argv);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  if (run.exit_code != 0) return std::nullopt;
  return std::move(run.out);
}

std::optional<std::string> find_window(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // --all demands both the process id and the name; xdotool otherwise takes a window that meets
    // either.
    const auto found = run_command({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(pid), "--name", "^Velota( - replay)?$"});
    if (found && !found->empty()) return found->substr(0, found->find('\n'));
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> window_size(const std::string& window) {
  const auto shell = run_command({"xdotool", "getwindowgeometry", "--shell", window});
  if (!shell) return std::nullopt;
  std::istringstream lines(*shell);
  int w = -1, h = -1;
  for (std::string line; std::getline(lines, line);) {
    // "WIDTH=" is 6 characters, so "WIDTH=1280" gives 1280; an absent line leaves -1 and the
    // result empty.
    if (line.starts_with("WIDTH=")) w = std::atoi(line.c_str() + 6);
    if (line.starts_with("HEIGHT=")) h = std::atoi(line.c_str() + 7);
  }
  if (w < 0 || h < 0) return std::nullopt;
  return std::pair{w, h};
}

std::optional<std::pair<int, int>> game_window_size(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // Each round passes on only what remains, so that the retries together keep to one limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    const std::optional<std::string> window = find_window(pid, left);
    if (!window) return std::nullopt;
    if (const auto size = window_size(*window)) return size;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

}  // namespace velota::testing
