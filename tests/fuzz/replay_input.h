// What the replay targets share: the input read as a replay, or nothing
// where the reader refuses it (always saying why), and the check that stops
// the fuzzer where a rule breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/replay/replay_format.h"

namespace velota::fuzz {

inline void check(bool holds) {
  if (!holds) __builtin_trap();
}

inline std::optional<Replay> replay_of(const std::uint8_t* data, std::size_t size) {
  std::string refused;
  std::optional<Replay> replay =
      read_replay(std::string_view(reinterpret_cast<const char*>(data), size), &refused);
  check(replay || !refused.empty());
  return replay;
}

}  // namespace velota::fuzz
