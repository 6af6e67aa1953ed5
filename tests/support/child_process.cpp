/*
 * Runs programs as children of a test and collects their output and exit codes. Both ways start
 * from fork_child. run_child reads the output through two pipes until they close, then reaps
 * against the same deadline; ChildProcess sends the output to files and learns through a pipe
 * whether the exec worked. Both end a child that is still running through end_child, which signals
 * its group and reaps it. A child can be reaped only once, so ChildProcess keeps reaped_ and the
 * exit code, and running, signal, ended_within and end look at reaped_ before they touch the pid.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velota::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Folds a wait status into one number as a shell does: exit(3) gives 3, an end by SIGKILL (9)
// gives 137.
int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the child's exec went through: its end of the pipe closed with
// nothing written (close-on-exec), within a bound so that a child stuck
// before it never holds the test.
bool exec_went_through(int pipe_end) {
  pollfd watch{pipe_end, POLLIN, 0};
  for (;;) {
    const int ready = poll(&watch, 1, 10'000);
    if (ready < 0 && errno == EINTR) continue;
    // Ten seconds without a word, or a failed poll, count as not started.
    if (ready <= 0) return false;
    char failed = 0;
    const ssize_t got = read(pipe_end, &failed, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 0;
  }
}

// Reaps the child once it has ended, until `until`; false if it still runs.
bool reaped_by(pid_t pid, Clock::time_point until, int& status) {
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) {
      // The real status is lost here, so the caller sees exit code 0.
      status = 0;  // not ours, or reaped already
      return true;
    }
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// The child and what it started in its group (the group fails when a plain
// fork made none).
void signal_group(pid_t pid, int number) {
  kill(-pid, number);
  kill(pid, number);
}

std::chrono::milliseconds left_until(Clock::time_point until) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
}

// Reads both pipes to their ends, whichever the child fills first, until
// `until`; false if time ran out first. Closes them either way.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err, Clock::time_point until) {
  // poll skips a negative descriptor, so a pipe that was never made (-1) needs no case of its own.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_pipes = (out_fd >= 0) + (err_fd >= 0);
  bool in_time = true;
  while (open_pipes > 0) {
    const auto left = left_until(until);
    if (left <= 0ms) {
      in_time = false;
      break;
    }
    // The time left was cut to whole milliseconds, so one is added: with 1.7 ms left, the cast
    // gives 1 and the poll waits up to 2. A timeout or an interrupted poll goes round to the
    // deadline check.
    if (poll(fds, 2, static_cast<int>(left.count()) + 1) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file, or an error that a retry would not mend. The slot is set to -1 so that
        // neither poll nor the closing loop below uses the number again.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  return in_time;
}

// Dies with its parent: the test that a time limit ended must not leave
// its children running.
void die_with_parent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before the prctl took effect, no signal would ever come; the changed parent
  // pid shows it.
  if (getppid() != parent) _exit(127);
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until the exec.
// execvp needs the null at the end.
std::vector<char*> argv_of(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

pid_t fork_child() {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid > 0) setpgid(pid, pid);  // on both sides, whichever runs first
  if (pid != 0) return pid;
  setpgid(0, 0);
  die_with_parent(parent);
  // A blocked or ignored signal stays so across exec; a program that inherited a blocked SIGTERM
  // would sit out the whole grace in end_child.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(number, SIG_DFL);
  return 0;
}

int end_child(pid_t pid, std::chrono::milliseconds grace) {
  int status = 0;
  signal_group(pid, SIGTERM);
  if (!reaped_by(pid, Clock::now() + grace, status)) {
    signal_group(pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait has no deadline; only an interruption repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  kill(-pid, SIGKILL);  // what it started and left behind
  return exit_code_of(status);
}

// The limit covers only the waiting: a child that outlasts it gets the default grace of end_child
// on top.
int finish_child(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (reaped_by(pid, Clock::now() + limit, status)) return exit_code_of(status);
  return end_child(pid);
}

ChildRun run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if ((!options.stdout_file && pipe2(out_pipe, O_CLOEXEC) != 0) ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  // One deadline for reading and reaping together, counted from before the fork.
  const auto until = Clock::now() + options.time_limit;
  const pid_t parent = getpid();
  const pid_t pid = fork_child();
  if (pid < 0) throw std::runtime_error("cannot start " + argv.at(0));
  if (pid == 0) {
    int out_fd = out_pipe[1];
    if (options.stdout_file) out_fd = open(options.stdout_file->c_str(), O_WRONLY | O_CREAT, 0644);
    // The copies made by dup2 lose close-on-exec, so the program keeps 1 and 2 while the pipes'
    // own descriptors close. The output file was opened before the change of user, with the rights
    // of the test.
    if (out_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      signal(SIGXFSZ, SIG_IGN);  // kept across exec: the write fails instead
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.user) {
      // setuid comes last: it gives up the privilege that the other two calls need.
      if (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0) {
        _exit(127);
      }
      die_with_parent(parent);  // a change of user cleared it
    }
    std::vector<std::string> copies = argv;
    std::vector<char*> args = argv_of(copies);
    execvp(args[0], args.data());
    _exit(127);
  }
  // While the parent held a write end, drain would never see the end of that pipe. Anything the
  // program started that still holds its output keeps drain waiting too, up to the deadline.
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  ChildRun run;
  const bool drained = drain(out_pipe[0], err_pipe[0], run.out, run.err, until);
  int status = 0;
  if (drained && reaped_by(pid, until, status)) {
    run.exit_code = exit_code_of(status);
  } else {
    run.timed_out = true;
    run.exit_code = end_child(pid);
    run.err += "[" + argv.at(0) + " ran past its limit of " +
               std::to_string(options.time_limit.count()) + " ms and was ended]\n";
  }
  return run;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           const std::filesystem::path& dir, const std::string& log_name)
    : ChildProcess(argv, Setup{environment, {}, {}}, dir, log_name) {}

// Parent and child both run on from the fork below. The parent returns once the exec is known to
// have worked or not; the child never returns, but becomes the program or leaves through fail.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Setup& setup,
                           const std::filesystem::path& dir, const std::string& log_name)
    : out_(dir / (log_name + ".out")), err_(dir / (log_name + ".err")) {
  std::vector<std::string> copy = argv;
  const std::filesystem::path start_in = setup.directory.value_or(dir);
  // The child says through this pipe that it could not start its program;
  // the pipe closes by itself when the program starts (close-on-exec).
  int started[2];
  if (pipe2(started, O_CLOEXEC) != 0) throw std::runtime_error("cannot start " + argv.at(0));
  pid_ = fork_child();
  if (pid_ < 0) {
    close(started[0]);
    close(started[1]);
    throw std::runtime_error("cannot start " + argv.at(0));
  }
  if (pid_ != 0) {
    // Left open, this end would keep the pipe from closing at the exec, and the wait would run
    // into its bound.
    close(started[1]);
    started_ = exec_went_through(started[0]);
    close(started[0]);
    return;
  }
  close(started[0]);
  const auto fail = [&] {
    const char failed = 1;
    [[maybe_unused]] const ssize_t said = write(started[1], &failed, 1);
    // _exit skips the exit handlers and stream buffers the child copied from the test.
    _exit(127);
  };
  if (chdir(start_in.c_str()) != 0) fail();
  if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen(err_.c_str(), "w", stderr) ||
      !std::freopen("/dev/null", "r", stdin)) {
    fail();
  }
  for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
  // Removal comes after setting, so a name in both lists ends up unset. execvp then searches the
  // PATH of this changed environment.
  for (const std::string& name : setup.unset) unsetenv(name.c_str());
  std::vector<char*> args = argv_of(copy);
  execvp(args[0], args.data());
  fail();
}

ChildProcess::~ChildProcess() { end(); }

// Can be called again, as the destructor does: once reaped, it sends no signal, since the pid may
// belong to another process, and returns the stored code.
int ChildProcess::end(std::chrono::milliseconds grace) {
  if (pid_ > 0 && !reaped_) {
    exit_code_ = end_child(pid_, grace);
    reaped_ = true;
  }
  return exit_code_;
}

// With WNOHANG, waitpid gives 0 for a child still running, which leaves the state as it was.
bool ChildProcess::reap(int flags) {
  int status = 0;
  if (waitpid(pid_, &status, flags) != pid_) return false;
  reaped_ = true;
  exit_code_ = exit_code_of(status);
  return true;
}

// Asking also reaps a child that has ended, and its exit code is kept for end and ended_within.
bool ChildProcess::running() { return !reaped_ && !reap(WNOHANG); }

// Reaches the program alone, not its group as end_child does.
void ChildProcess::signal(int number) {
  if (!reaped_) kill(pid_, number);
}

std::optional<int> ChildProcess::ended_within(std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (!reaped_ && Clock::now() < until) {
    if (reap(WNOHANG)) break;
    std::this_thread::sleep_for(10ms);
  }
  if (!reaped_) return std::nullopt;
  return exit_code_;
}

// Read afresh from the file at each call, so a running child shows what it has written so far.
std::string ChildProcess::out() const { return contents(out_); }
std::string ChildProcess::err() const { return contents(err_); }

}  // namespace velota::testing
