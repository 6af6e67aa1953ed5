// Reads an input as a replay file, and checks what must hold whatever the
// bytes: it is read or refused with a ReplayError (nothing else escapes),
// and what is read writes back to a text that reads as the same replay.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hosts/common/replay/replay_format.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velota::Replay replay;
  try {
    replay = velota::read_replay(text);
  } catch (const velota::ReplayError&) {
    return 0;
  }
  const std::string written = velota::write_replay(replay);
  check(velota::read_replay(written) == replay);
  check(written.size() <= velota::kMostReplayBytes * 2);
  return 0;
}
