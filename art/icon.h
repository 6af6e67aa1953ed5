// The program's icon, painted at any size: the yellow cab of the game on a
// night-blue tile, with the road under its wheels. Drawn from shapes on a
// 32-unit grid, so every size is painted anew rather than scaled, and the
// small sizes leave out what would only turn to noise.
#pragma once

#include <cstdint>
#include <vector>

namespace velota::art {

// The sizes a desktop's icon theme asks for.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// size x size pixels, 4 bytes each (red, green, blue, alpha; not
// premultiplied), rows from the top.
std::vector<std::uint8_t> paint_icon(int size);

}  // namespace velota::art
