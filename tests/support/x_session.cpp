#include "tests/support/x_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::vector<char*> argv_of(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           const std::filesystem::path& dir, const std::string& log_name)
    : out_(dir / (log_name + ".out")), err_(dir / (log_name + ".err")) {
  std::vector<std::string> copy = argv;
  pid_ = fork();
  if (pid_ != 0) return;
  if (chdir(dir.c_str()) != 0) _exit(127);
  if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen(err_.c_str(), "w", stderr) ||
      !std::freopen("/dev/null", "r", stdin)) {
    _exit(127);
  }
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args = argv_of(copy);
  execvp(args[0], args.data());
  _exit(127);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::reap(int flags) {
  int status = 0;
  if (waitpid(pid_, &status, flags) != pid_) return false;
  reaped_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool ChildProcess::running() { return !reaped_ && !reap(WNOHANG); }

void ChildProcess::signal(int number) {
  if (!reaped_) kill(pid_, number);
}

std::optional<int> ChildProcess::ended_within(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!reaped_ && std::chrono::steady_clock::now() < until) {
    if (reap(WNOHANG)) break;
    std::this_thread::sleep_for(10ms);
  }
  if (!reaped_) return std::nullopt;
  return exit_code_;
}

std::string ChildProcess::out() const { return contents(out_); }
std::string ChildProcess::err() const { return contents(err_); }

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
  server_ = fork();
  if (server_ == 0) {
    close(ends[0]);
    std::freopen("/dev/null", "w", stdout);
    std::freopen((dir_ / "xvfb.err").c_str(), "w", stderr);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                     screen, "-nolisten", "tcp",
                                     // Without it the server resets whenever its last client
                                     // leaves, and a program connecting meanwhile is refused.
                                     "-noreset"};
    std::vector<char*> args = argv_of(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(ends[1]);
  // Xvfb writes the display number it took once it accepts clients.
  std::string number;
  pollfd watch{ends[0], POLLIN, 0};
  while (poll(&watch, 1, 30000) > 0) {
    char c = 0;
    if (read(ends[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(ends[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start: " + contents(dir_ / "xvfb.err");
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  if (!window_manager) return;
  const std::filesystem::path ready = dir_ / "wm-ready";
  manager_.emplace(std::vector<std::string>{"openbox", "--startup", "touch " + ready.string()},
                   ChildProcess::Environment{}, dir_, "openbox");
  for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
    std::this_thread::sleep_for(20ms);
  if (!std::filesystem::exists(ready)) problem_ = "openbox did not start: " + manager_->err();
}

XSession::~XSession() {
  manager_.reset();
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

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
    const auto found = run_command({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(pid), "--name", "^Velota$"});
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
    if (line.starts_with("WIDTH=")) w = std::atoi(line.c_str() + 6);
    if (line.starts_with("HEIGHT=")) h = std::atoi(line.c_str() + 7);
  }
  if (w < 0 || h < 0) return std::nullopt;
  return std::pair{w, h};
}

std::optional<std::pair<int, int>> game_window_size(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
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
