/*
 * Enlarges a palette picture to 4:3 by repeating its indices, so no colours are mixed.
 */
#include "hosts/desktop/screenshot_picture.h"

#include <algorithm>

namespace velota {

namespace {

constexpr int kLeastWidth = 1280;

}  // namespace

IndexedPicture crisp_four_by_three(const KeptPicture& frame) {
  IndexedPicture out;
  if (frame.width <= 0 || frame.height <= 0) return out;
  // Rounded up: 640 gives 1919 / 640 = 2 and 320 gives 1599 / 320 = 4, both 1280 wide.
  const int factor = std::max(1, (kLeastWidth + frame.width - 1) / frame.width);
  out.width = frame.width * factor;
  out.height = out.width * 3 / 4;
  out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  auto into = out.indices.begin();
  // With 350 rows stretched to 960, output rows 0 to 2 take source row 0, and row 3 takes 2450 /
  // 1920 = 1.
  for (int y = 0; y < out.height; ++y) {
    // The source row whose band on the monitor holds this row's middle.
    const int from = std::min(frame.height - 1, (2 * y + 1) * frame.height / (2 * out.height));
    const auto row = frame.pixels.begin() + static_cast<std::ptrdiff_t>(from) * frame.width;
    for (int x = 0; x < frame.width; ++x) into = std::fill_n(into, factor, row[x]);
  }
  // The palette is cut after the highest index used; lower unused entries stay, so indices keep
  // their meaning.
  const int entries = 1 + *std::max_element(frame.pixels.begin(), frame.pixels.end());
  for (int i = 0; i < entries; ++i) {
    const Rgb& c = frame.palette[static_cast<std::size_t>(i)];
    out.palette.insert(out.palette.end(), {c.r, c.g, c.b});
  }
  return out;
}

}  // namespace velota
