// A sound server of a test's own, with one null sink (a real sound clock,
// nothing heard) and its own runtime directory, so that it never meets the
// person's or another test's: plain PulseAudio, or PipeWire with its
// session manager, its PulseAudio layer and a session bus of its own. Its
// processes end with a bounded wait (ChildProcess), last started first.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace velota::testing {

class SoundServer {
 public:
  enum class Kind { pulse, pipewire };
  static constexpr const char* kSink = "velota_test";
  static constexpr const char* kMonitor = "velota_test.monitor";

  // Started in `dir` (short: a socket path lives in it) and answering, with
  // its sink the default; null, with the reason in `why`, when it cannot
  // start here.
  static std::unique_ptr<SoundServer> start(Kind kind, const std::filesystem::path& dir,
                                            std::string& why);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // What a client needs to reach this server and no other: to set, and
  // names to take out of the environment.
  const ChildProcess::Environment& environment() const { return environment_; }
  const std::vector<std::string>& unset() const { return unset_; }
  // Sets them in this process's environment (for the outputs and parec).
  void enter() const;
  // Stops every process of the server (SIGSTOP; the session bus goes on),
  // as a frozen server is: it keeps its sockets but answers nothing; and
  // lets them go on (SIGCONT).
  void freeze();
  void thaw();

 private:
  SoundServer() = default;
  bool launch(const std::vector<std::string>& argv, const std::string& log_name);
  bool answers(const std::string& needle, std::string& why);

  std::filesystem::path dir_;
  ChildProcess::Environment environment_;
  std::vector<std::string> unset_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;
  std::vector<std::string> names_;  // of each process, as its log is named
  bool frozen_ = false;
};

}  // namespace velota::testing
