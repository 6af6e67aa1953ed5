// What the figures share: the attributes they may use (those whose colour
// is the same in every scene) and the ditherer over them.
#pragma once

#include "art/dither.h"
#include "tools/img/scene_palette.h"

namespace velota::art {

// Black, grey, dark grey, red, light green, olive yellow, blue, pink,
// bright blue and white.
inline Ditherer figure_ditherer() {
  return Ditherer(img::palette_rgb(img::scene_palette(1)), {0, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

}  // namespace velota::art
