// The last frame shown, in the colours of the screen, and which parts of it
// differ from the frame before: the game redraws the road strip and a few
// figures each frame, so most rows come out the same and need neither
// converting nor scaling again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "hosts/common/frame.h"
#include "hosts/common/picture_geometry.h"

namespace velota {

using ColourLookup = std::array<std::uint32_t, 256>;

// The palette as 32-bit pixels of alpha, red, green and blue, opaque.
ColourLookup argb_lookup(const std::array<Rgb, 256>& palette);

class ColouredPicture {
 public:
  // Takes a frame, its indices turned into colours by `lookup`. Returns true
  // when all of it is to be drawn anew (the first frame, another size, other
  // colours); else changes() holds what differs from the last frame taken.
  bool take(const Frame& frame, const ColourLookup& lookup);

  // Runs of changed rows, top to bottom, each with the columns that changed
  // in any of its rows; empty when the frame is the same as the last.
  const std::vector<PixelRect>& changes() const { return changes_; }
  std::span<const std::uint32_t> colours() const { return colours_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void convert(const std::uint8_t* indices, int y, int left, int right);

  bool known_ = false;
  int width_ = 0, height_ = 0;
  ColourLookup lookup_{};
  std::vector<std::uint8_t> indices_;   // of the last frame, padded to its size
  std::vector<std::uint8_t> padded_;    // a frame with fewer pixels than its size
  std::vector<std::uint32_t> colours_;  // indices_ through lookup_
  std::vector<PixelRect> changes_;
};

}  // namespace velota
