#include "hosts/sim/replay_video.h"

#include <limits>

#include "hosts/common/replay_check.h"
#include "hosts/common/replay_player.h"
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
  machine_choice.max_wait = std::numeric_limits<Nanoseconds>::max() / 4;
  machine_choice.start_time_of_day = seconds_of(replay.start_ns);
  SimMachine machine(machine_choice);
  ReplayPlayer player(machine, replay);
  System system(player, data_dir);
  player.begin(system.random);
  const KeyScript no_keys;
  std::optional<SimDriver> driver;
  try {
    driver.emplace(machine, system, options, no_keys, &replay);
  } catch (const FileFailure& failure) {
    return failure.what();
  }
  system.tone.set_observer(&*driver);
  player.set_next(&*driver);
  try {
    system.run(&player);
  } catch (const ReplayGaveUp&) {
    // As the recorded run did, where it did.
  } catch (const SimGaveUp&) {
  }
  std::optional<std::string> problem = driver->finish(player.ending());
  system.tone.set_observer(nullptr);
  if (problem) return problem;
  if (const std::optional<ReplayDifference> difference = player.difference()) {
    return replay_file.string() + ": " + describe(*difference);
  }
  return std::nullopt;
}

}  // namespace velota::sim
