// A screenshot as the player sees the picture: at the 4:3 shape of the
// monitor, crisp (no smoothing), each pixel widened by the smallest whole
// factor that makes the picture at least 1280 wide, the rows repeated to
// three quarters of that: 1280x960 for both the 640x350 page and the
// 320x200 closing picture.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/kept_picture.h"

namespace velota {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width * height, rows top to bottom
  std::vector<std::uint8_t> palette;  // red, green, blue per entry used
};

// Empty (width 0) for the text mode, which has no picture.
IndexedPicture crisp_four_by_three(const KeptPicture& frame);

}  // namespace velota
