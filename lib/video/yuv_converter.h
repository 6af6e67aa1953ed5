// Pictures of 0xAARRGGBB pixels as the planes of a YUV picture, in BT.709's
// studio range as a player expects an HD video to be: every pixel's colour
// (4:4:4), or a quarter of it (4:2:0). Only the rows that differ from the
// picture converted last are converted again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velota {

struct YuvPlanes {
  std::uint8_t* data[3];  // Y, U, V
  int stride[3];          // bytes from a row to the next
};

class YuvConverter {
 public:
  // `planes` hold the picture converted last (or anything, the first time
  // and after a change of size).
  void convert(std::span<const std::uint32_t> argb, int width, int height, bool full_colour,
               const YuvPlanes& planes);

 private:
  std::vector<std::uint32_t> last_;
};

}  // namespace velota
