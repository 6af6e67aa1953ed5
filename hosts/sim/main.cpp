// velota-sim: the game on the simulated machine, driven by a key script, in
// virtual time. Standard output carries exactly what the game writes there;
// the runner's own messages go to standard error.
//
// Exit status: 0 when the program ended; 1 when an input could not be read
// or an output could not be opened or written (standard output included);
// 2 for a bad option or key script; 3 when a wait could not end; 4 when a
// replay went otherwise than its recording; 5 when a replay cannot be played.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/data_directory.h"
#include "hosts/common/game_session.h"
#include "hosts/common/plain_failure.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/replay_check.h"
#include "hosts/common/replay/replay_file.h"
#include "hosts/common/replay/replay_player.h"
#include "hosts/common/system.h"
#include "hosts/sim/bad_input.h"
#include "hosts/sim/driver.h"
#include "hosts/sim/key_script.h"
#include "hosts/sim/options.h"
#include "hosts/sim/sim_machine.h"
#include "lib/files/output_file.h"
#include "lib/files/program_arguments.h"
#include "lib/files/standard_streams.h"
#include "lib/files/unfinished_files.h"

namespace {

using namespace velota;
using namespace velota::sim;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitGaveUp = 3;
constexpr int kExitReplayDiffers = 4;
constexpr int kExitReplayRefused = 5;

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

// A replay this run cannot play; nothing has been written yet.
struct ReplayRefused {
  std::string message;
};

void say(const std::string& message) { std::fprintf(stderr, "velota-sim: %s\n", message.c_str()); }
void say_plainly(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The data directory must be one; every look at it with an error code, so
// that a loop of links or a name too long is a message.
void check_data_directory(const DataDirectory& data) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(data.path, error);
  const std::string named = std::string(describe(data.from)) + ": " + data.path.string();
  if (error && status.type() != std::filesystem::file_type::not_found) {
    throw FileFailure(named + ": " + error.message());
  }
  if (!std::filesystem::is_directory(status)) throw FileFailure(named + " is not a directory");
}

// What the game wrote to standard output must have got there.
class StandardOutput {
 public:
  void write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && error_ == 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  // After the run: empty when everything was written.
  std::optional<std::string> finish() {
    errno = 0;
    if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (error_ == 0) return std::nullopt;
    return std::string("cannot write standard output: ") + std::strerror(error_);
  }

 private:
  int error_ = 0;
};

std::string key_described(int code) {
  struct Named {
    int code;
    const char* name;
  };
  static constexpr Named kGameKeys[] = {{1, "Escape"}, {25, "P"},    {56, "Alt"},  {57, "Space"},
                                        {72, "Up"},    {75, "Left"}, {77, "Right"}};
  for (const Named& key : kGameKeys) {
    if (key.code == code)
      return std::string(key.name) + " (scan code " + std::to_string(code) + ")";
  }
  return "scan code " + std::to_string(code);
}

// The wait could not end within the limit: say which frame waited for what.
std::string gave_up_message(const SimGaveUp& gave_up, int frame, double max_wait) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", max_wait);
  std::string what;
  switch (gave_up.why) {
    case WaitFor::key:
      what = "for " + key_described(gave_up.key);
      break;
    case WaitFor::clock:
      what = "for the clock";
      break;
    case WaitFor::tone:
      what = "for the tone player";
      break;
    case WaitFor::count:
      what = "in a busy count";
      break;
  }
  return "frame " + std::to_string(frame) + ": waited " + seconds + " s " + what;
}

// The replay's verdict on standard error (standard output for --verify).
// One that --max-wait cut short is judged as far as it went.
int judge_replay(const SimOptions& options, const Replay& replay, const ReplayPlayer& player,
                 bool cut_short) {
  const std::string file = options.replay_file->string();
  std::optional<ReplayDifference> difference = player.difference();
  if (cut_short && difference) {
    difference->end.clear();
    if (difference->frame == 0) difference.reset();
  }
  if (options.verify) {
    const ReplayEnd& end = replay.end;
    if (difference) {
      std::printf("%s: the score %ld does not stand: %s\n", file.c_str(), end.best_score,
                  describe(*difference).c_str());
    } else if (cut_short) {
      std::printf("%s: the score %ld is not checked: the replay was given up on at frame %d\n",
                  file.c_str(), end.best_score, player.frames());
      std::fflush(stdout);
      return kExitGaveUp;
    } else {
      std::printf("%s: the score %ld stands (level %d, %d frames)\n", file.c_str(), end.best_score,
                  end.best_level, end.frames);
    }
    std::fflush(stdout);
  } else if (difference) {
    say(file + ": " + describe(*difference));
  }
  if (difference) return kExitReplayDiffers;
  return cut_short ? kExitGaveUp : 0;
}

int run(const SimOptions& options, const DataDirectory& data, const KeyScript& script,
        const std::optional<Replay>& replay) {
  SimMachine::Options machine_choice = machine_options(options);
  if (replay) {
    // Keys come from the recording, not the machine's keyboard. A replay
    // gives up on a wait as any run does; a verdict waits as long as the
    // recording did, unless a limit is asked for.
    machine_choice.keys_only_between_frames = false;
    if (options.verify && !options.max_wait_given) {
      machine_choice.max_wait = std::numeric_limits<Nanoseconds>::max() / 4;
    }
    machine_choice.start_time_of_day = seconds_of(replay->start_ns);
  }
  SimMachine machine(machine_choice);
  StandardOutput out;
  // --verify answers on standard output; the game's own words stay out of it.
  if (!options.verify) machine.forward_output([&out](std::string_view bytes) { out.write(bytes); });

  GameSession::Plan plan;
  if (replay) {
    plan = GameSession::replay(*replay, std::make_unique<PosixDataFiles>(data.path), data.path);
  } else if (options.record_file) {
    plan = GameSession::record(data.path, VELOTA_VERSION);
  } else {
    plan = GameSession::play(data.path);
  }
  GameSession session(machine, std::move(plan));
  System& system = session.system();
  if (replay && !session.data_as_recorded()) {
    const std::string message = options.replay_file->string() +
                                ": the replay was recorded with other data (fingerprint " +
                                replay->data + "; the data in " + data.path.string() + " is " +
                                session.data_fingerprint() + ")";
    if (!options.ignore_data_mismatch) {
      throw ReplayRefused{message + "; --ignore-data-mismatch plays it anyway"};
    }
    say("warning: " + message);
  }
  SimDriver driver(machine, system, options, script, replay ? &*replay : nullptr);
  system.tone.set_observer(&driver);

  int status = 0;
  // Its own exit status says how the run went; an end through a failure
  // gets the plain line the desktop program gives.
  const GameSession::Result result = session.run(&driver);
  if (result.broken) {
    system.tone.set_observer(nullptr);
    say_plainly(internal_error_line("velota-sim", *result.broken));
    return kExitInternalError;
  }
  if (result.ending.reason == EndReason::gave_up) {
    // A replay gives up where its recording did, and says nothing of it.
    if (machine.gave_up())
      say(gave_up_message(*machine.gave_up(), driver.frame(), options.max_wait));
    status = kExitGaveUp;
  } else if (const auto line =
                 plain_failure_line("velota-sim", result.ending, result.file_at_end, data.path)) {
    say_plainly(*line);
  }
  // An output lost is the more serious news than a run given up on.
  const auto failed = [&status] {
    if (status == 0 || status == kExitGaveUp) status = kExitFailed;
  };
  std::optional<std::string> lost = out.finish();
  if (std::optional<std::string> problem = driver.finish(session.ending())) {
    say(*problem);
    failed();
  }
  if (lost) {
    say(*lost);
    failed();
  }
  if (session.recorder()) {
    const std::string text = write_replay(session.recording());
    std::string problem;
    if (!write_whole_file(*options.record_file, text, &problem)) {
      say(problem);
      failed();
    }
  }
  if (const ReplayPlayer* player = session.player()) {
    // A run given up on where its recording was agrees with it.
    // Given up on by --max-wait, not where its recording was.
    const bool cut_short = machine.gave_up().has_value();
    const int verdict = judge_replay(options, *replay, *player, cut_short);
    if (status == 0 || status == kExitGaveUp) status = verdict;
  }
  system.tone.set_observer(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  velota::settle_standard_streams();
  velota::remove_unfinished_files_at_end_signals();
  const std::vector<std::string> arguments = velota::program_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin() + 1, arguments.end());
  try {
    const SimOptions options = parse_options(args);
    if (options.help || options.version) {
      std::fputs(options.help ? usage().c_str() : version().c_str(), stdout);
      if (std::fflush(stdout) == 0) return 0;
      say(std::string("cannot write standard output: ") + std::strerror(errno));
      return kExitFailed;
    }
    const DataDirectory data =
        choose_data_directory(data_directory_sources(options.data_dir, arguments[0].c_str()));
    check_data_directory(data);
    const KeyScript script = options.keys_file
                                 ? KeyScript::parse(read_key_script_text(*options.keys_file),
                                                    options.keys_file->string())
                                 : KeyScript{};
    std::optional<Replay> replay;
    if (options.replay_file) {
      std::string refused;
      replay = read_replay_file(*options.replay_file, &refused);
      if (!replay) {
        say(refused);
        return kExitReplayRefused;
      }
    }
    return run(options, data, script, replay);
  } catch (const ReplayRefused& refused) {
    say(refused.message);
    return kExitReplayRefused;
  } catch (const BadInput& bad) {
    say(bad.what());
    std::fputs("Try 'velota-sim --help' for the options.\n", stderr);
    return kExitUsage;
  } catch (const FileFailure& failure) {
    say(failure.what());
    return kExitFailed;
  } catch (const std::filesystem::filesystem_error& error) {
    // A path the checks above did not foresee; named, not an abort.
    say(error.path1().string() + ": " + error.code().message());
    return kExitFailed;
  } catch (const std::exception& fault) {
    // A fault of this program: its plain line and exit code, not an abort.
    say_plainly(internal_error_line("velota-sim", fault.what()));
    return kExitInternalError;
  }
}
