// The children of a test, each ended with a bounded wait. A child runs in a
// process group of its own (so that what it starts ends with it) and is
// killed when the test's process dies; a child that outlives its test is
// asked to end (SIGTERM), given a short grace, then killed (SIGKILL) and
// reaped. Two ways to run one: run_child, to its end, as a shell would start
// it; ChildProcess, beside the test (a window, a server).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velota::testing {

// How long a child asked to end (SIGTERM) has before it is killed.
inline constexpr std::chrono::milliseconds kEndGrace{3000};
// How long run_child lets a program run unless told otherwise: far more than
// any run of a test needs, in a sanitizer build on a busy machine, and less
// than the test's own limit in CTest, so that the failure names the program.
inline constexpr std::chrono::milliseconds kRunLimit{180'000};

struct ChildRun {
  int exit_code = -1;  // 128 + the signal for a child that a signal ended
  std::string out;     // empty when standard output went to a file
  std::string err;
  bool timed_out = false;  // it ran past its limit and was ended
};

struct ChildOptions {
  std::optional<std::filesystem::path> stdout_file;  // opened for writing, not truncated
  // Writes past this size fail with "File too large" (SIGXFSZ is ignored).
  std::optional<std::uint64_t> file_size_limit;
  // Run as this user and group (only root may ask), so that permissions
  // hold for it as they do for a player.
  std::optional<unsigned> user;
  std::chrono::milliseconds time_limit = kRunLimit;
};

// A user without privileges that the system knows ("nobody").
inline constexpr unsigned kNobody = 65534;

// argv[0] is the program's path, or a name to look for on PATH. A run past
// its time limit is ended (end_child) and reported as timed out.
ChildRun run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// fork(), with the child in a process group of its own and killed when this
// process dies, its signal mask and the ending signals' handling as new.
pid_t fork_child();

// Ends a child of this process and its process group: SIGTERM, up to `grace`
// for it to end, then SIGKILL; reaps it. Its exit code (128 + the signal).
int end_child(pid_t pid, std::chrono::milliseconds grace = kEndGrace);

// Waits up to `limit` for a child to end by itself, then ends it; its exit
// code.
int finish_child(pid_t pid, std::chrono::milliseconds limit);

// A program started beside the test, with extra environment variables, its
// standard output and error going to files <log_name>.out and .err in `dir`.
class ChildProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;
  struct Setup {
    Environment environment;
    std::vector<std::string> unset;                  // names taken out of its environment
    std::optional<std::filesystem::path> directory;  // where it starts; `dir` if none
  };
  ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
               const std::filesystem::path& dir, const std::string& log_name);
  ChildProcess(const std::vector<std::string>& argv, const Setup& setup,
               const std::filesystem::path& dir, const std::string& log_name);
  ~ChildProcess();  // ends it (end_child) if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Whether its program was started (found and executed), known when the
  // constructor returns: a program that is not there is known at once.
  bool started() const { return started_; }
  bool running();
  void signal(int number);
  // The exit code (128 + signal when killed), once it ended within `limit`.
  std::optional<int> ended_within(std::chrono::milliseconds limit);
  // Ends it now if it still runs (end_child); its exit code.
  int end(std::chrono::milliseconds grace = kEndGrace);
  std::string out() const;
  std::string err() const;

 private:
  bool reap(int flags);
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  bool started_ = false;
  bool reaped_ = false;
  int exit_code_ = -1;
};

}  // namespace velota::testing
