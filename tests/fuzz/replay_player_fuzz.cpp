// Plays an input as a replay on the built data, as velota-sim --verify
// does, and checks what must hold whatever the bytes: nothing but the
// machine's own ends leaves the run, and it takes no more steps than the
// replay says it has (a replay that the reader lets through never plays
// for ever). The data's fingerprint is made the replay's, so that every
// replay read is played.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "hosts/common/replay_format.h"
#include "hosts/common/replay_player.h"
#include "hosts/common/state_digest.h"
#include "hosts/common/system.h"
#include "hosts/sim/sim_machine.h"
#include "tests/fuzz/replay_input.h"

#ifndef VELOTA_FUZZ_DATA
#error "VELOTA_FUZZ_DATA names the built data"
#endif

namespace {

// Far more than the termination steps take (they wait for no key here).
constexpr std::int64_t kMostTerminationSteps = 64;

velota::SimMachine::Options quiet_machine() {
  velota::SimMachine::Options options;
  options.max_wait = std::numeric_limits<velota::Nanoseconds>::max() / 4;
  options.keep_speaker_schedule = false;
  options.keep_pictures = false;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velota::fuzz::check;
  std::optional<velota::Replay> read = velota::fuzz::replay_of(data, size);
  if (!read) return 0;
  velota::Replay& replay = *read;
  velota::SimMachine machine(quiet_machine());
  velota::ReplayPlayer player(machine, replay);
  velota::System system(player, VELOTA_FUZZ_DATA);
  static const std::string fingerprint = velota::data_fingerprint(player.data_files());
  replay.data = fingerprint;
  player.begin(system.random);
  try {
    system.run(&player);
  } catch (const velota::ReplayGaveUp&) {
    // Where the recorded run was given up on.
  }
  const velota::ReplayEnd end = player.replayed_end();
  // The step past the last is where the player ends a game that went on;
  // the termination steps after it take a few more.
  check(end.steps <= replay.end.steps + kMostTerminationSteps);
  check(end.frames <= end.steps);
  (void)player.difference();
  return 0;
}
