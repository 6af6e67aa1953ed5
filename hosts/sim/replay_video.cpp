/*
 * Plays a recorded replay on a simulated machine while the driver makes the video, and turns the
 * outcome into an optional sentence. Options are derived first, then the machine, the session
 * around it and the driver on top. After the run the checks go in order: a broken session, the
 * driver's finish, and last the replay's difference.
 */
#include "hosts/sim/replay_video.h"

#include <limits>
#include <memory>

#include "hosts/common/game_session.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/replay_check.h"
#include "hosts/common/system.h"
#include "hosts/sim/bad_input.h"
#include "hosts/sim/driver.h"
#include "hosts/sim/key_script.h"

namespace velota::sim {

std::optional<std::string> make_replay_video(const Replay& replay,
                                             const std::filesystem::path& replay_file,
                                             const std::filesystem::path& data_dir,
                                             const VideoChoice& choice) {
  SimOptions options;
  options.replay_file = replay_file;
  options.video = choice;
  SimMachine::Options machine_choice = machine_options(options);
  // As velota-sim plays a replay: its keys and its waits are the recording's.
  machine_choice.keys_only_between_frames = false;
  // A quarter of the largest value leaves SimMachine::wait room to add a step to the time already
  // waited.
  machine_choice.max_wait = std::numeric_limits<Nanoseconds>::max() / 4;
  machine_choice.start_time_of_day = seconds_of(replay.start_ns);
  SimMachine machine(machine_choice);
  GameSession session(
      machine, GameSession::replay(replay, std::make_unique<PosixDataFiles>(data_dir), data_dir));
  System& system = session.system();
  const KeyScript no_keys;
  std::optional<SimDriver> driver;
  try {
    driver.emplace(machine, system, options, no_keys, &replay);
  } catch (const FileFailure& failure) {
    return failure.what();
  }
  // The tone code holds a bare pointer to the driver, which is destroyed before the session, so it
  // is taken back after the run.
  system.tone.set_observer(&*driver);
  const GameSession::Result result = session.run(&*driver);
  system.tone.set_observer(nullptr);
  if (result.broken) return "internal error: " + *result.broken;
  if (std::optional<std::string> problem = driver->finish(session.ending())) return problem;
  if (const std::optional<ReplayDifference> difference = session.player()->difference()) {
    return replay_file.string() + ": " + describe(*difference);
  }
  return std::nullopt;
}

}  // namespace velota::sim
