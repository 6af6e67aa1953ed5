// The window's icon as the build painted it (velota-icon-build --source
// writes its definition), so that the game does not paint it at every start.
#pragma once

#include <cstdint>
#include <span>

namespace velota::art {

// The size painted; window managers scale it for their task bars and
// switchers.
inline constexpr int kBuiltIconSize = 64;

// kBuiltIconSize x kBuiltIconSize pixels exactly as paint_icon gives them.
std::span<const std::uint8_t> built_icon();

}  // namespace velota::art
