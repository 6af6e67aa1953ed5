// A program whose standard output is a pipe that nobody reads any more, as
// in `prog | head -c1` once head has gone, but without the race: the pipe's
// reading end is closed before the program starts, so its first write there
// finds the reader gone. SIGPIPE is at its default, as a shell leaves it.
// Standard error is captured; a program still running after `limit` is
// killed (and its exit code says so).
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace velota::testing {

inline ChildRun run_with_output_unread(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("cannot make a pipe");
  close(out_pipe[0]);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + argv.at(0));
  if (pid == 0) {
    if (dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ChildRun run;
  const auto until = std::chrono::steady_clock::now() + limit;
  const auto left_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
  };
  for (pollfd fd{err_pipe[0], POLLIN, 0}; poll(&fd, 1, left_ms()) > 0;) {
    char buffer[4096];
    const ssize_t got = read(err_pipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    run.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (left_ms() == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace velota::testing
