// Paints pictures into a window's own pixels (32 bits, in the colours of the
// lookup given with each) and keeps what it painted: a picture repaints
// only the part of the area that depends on what differs from the one
// before, and says which, so that only that part goes to the screen. A new
// size, other colours or pixels that were lost mean painting it all.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/coloured_picture.h"
#include "hosts/common/picture_geometry.h"
#include "hosts/common/sharp_scaler.h"

namespace velota {

struct WindowPixels {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
  std::uint32_t black = 0;  // around the picture
};

class WindowPainter {
 public:
  WindowPainter(bool sharp, int max_texture) : sharp_(sharp), max_texture_(max_texture) {}

  void take(const Picture& picture, const ColourLookup& lookup);
  // Paints what changed since the last paint into `out`, or all of it when
  // `lost` (the pixels are new or were painted over). Returns the rectangles
  // painted, in the window's pixels.
  const std::vector<PixelRect>& paint(const WindowPixels& out, bool lost);

 private:
  bool sharp_;
  int max_texture_;
  ColouredPicture picture_;
  bool all_changed_ = true;    // since the last paint
  bool some_changed_ = false;  // picture_.changes() not painted yet
  SharpScaler scaler_;
  bool prepared_ = false;
  ScalePlan plan_;
  int scaled_w_ = 0, scaled_h_ = 0;  // the picture size scaler_ is prepared for
  int out_w_ = 0, out_h_ = 0;
  std::vector<PixelRect> written_;
};

}  // namespace velota
