// Reads an input as a replay file, and checks what must hold whatever the
// bytes: it is read or refused, with a reason (nothing escapes),
// and what is read writes back to a text that reads as the same replay.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_format.h"
#include "tests/fuzz/replay_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velota::fuzz::check;
  const std::optional<velota::Replay> replay = velota::fuzz::replay_of(data, size);
  if (!replay) return 0;
  const std::string written = velota::write_replay(*replay);
  check(velota::read_replay(written) == *replay);
  check(written.size() <= velota::kMostReplayBytes * 2);
  return 0;
}
