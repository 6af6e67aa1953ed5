// Plays an input as a replay on the built data, as velota-sim --verify
// does, and checks what must hold whatever the bytes: nothing but the
// machine's own ends leaves the run, and it takes no more steps than the
// replay says it has (a replay that the reader lets through never plays
// for ever). The data's fingerprint is made the replay's, so that every
// replay read is played.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/game_session.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/replay_format.h"
#include "hosts/common/replay/replay_player.h"
#include "hosts/common/replay/state_digest.h"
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
  static const std::string fingerprint = [] {
    velota::PosixDataFiles files(VELOTA_FUZZ_DATA);
    return velota::data_fingerprint(files);
  }();
  replay.data = fingerprint;
  velota::SimMachine machine(quiet_machine());
  velota::GameSession session(
      machine, velota::GameSession::replay(
                   replay, std::make_unique<velota::PosixDataFiles>(VELOTA_FUZZ_DATA)));
  const velota::GameSession::Result result = session.run();
  // Nothing but the game's own ends leaves it.
  check(!result.broken);
  const velota::ReplayPlayer& player = *session.player();
  const velota::ReplayEnd end = player.replayed_end();
  // The step past the last is where the player ends a game that went on;
  // the termination steps after it take a few more.
  check(end.steps <= replay.end.steps + kMostTerminationSteps);
  check(end.frames <= end.steps);
  (void)player.difference();
  return 0;
}
