// Reads an input as a replay file, and checks what must hold whatever the
// bytes: it is read or refused, with a reason (nothing escapes),
// and what is read writes back to a text that reads as the same replay.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/replay/replay_format.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string refused;
  const std::optional<velota::Replay> read = velota::read_replay(text, &refused);
  if (!read) {
    check(!refused.empty());
    return 0;
  }
  const velota::Replay& replay = *read;
  const std::string written = velota::write_replay(replay);
  check(velota::read_replay(written) == replay);
  check(written.size() <= velota::kMostReplayBytes * 2);
  return 0;
}
