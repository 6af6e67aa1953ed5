/*
 * Converts each picture to window colours in take() and scales it into the window in paint(),
 * either whole with black borders or only where it changed. The two are joined by flags: take()
 * raises them and paint() lowers them, so a paint with nothing new writes nothing. The returned
 * list is a member that the next paint() clears, so it must be used before then.
 */
#include "hosts/desktop/window_painter.h"

#include <algorithm>
#include <utility>

namespace velota {

namespace {

// Both edges are clamped from the original position, so what is cut off on the left is not added
// on the right: x -10 with width 50 becomes x 0 with width 40.
PixelRect clipped(const PixelRect& r, int width, int height) {
  const int x = std::clamp(r.x, 0, width), y = std::clamp(r.y, 0, height);
  return {x, y, std::clamp(r.x + r.w, x, width) - x, std::clamp(r.y + r.h, y, height) - y};
}

}  // namespace

void WindowPainter::take(const Picture& picture, const ColourLookup& lookup) {
  // Only ever raised here, so a full repaint one picture calls for is not lost when another is
  // taken before the paint.
  if (picture_.take(picture, lookup)) all_changed_ = true;
  some_changed_ = true;
}

const std::vector<PixelRect>& WindowPainter::paint(const WindowPixels& out, bool lost) {
  written_.clear();
  const int w = picture_.width(), h = picture_.height();
  const ScalePlan plan = plan_scaling(w, h, out.width, out.height, max_texture_);
  const bool shown = w > 0 && h > 0 && plan.area.w > 0 && plan.area.h > 0;
  bool everything = lost || all_changed_ || out.width != out_w_ || out.height != out_h_;
  // The scaler is prepared for one picture size and one plan. When either differs, what is already
  // in the window was laid out otherwise, so everything is painted again.
  if (shown && (!prepared_ || !(plan == plan_) || w != scaled_w_ || h != scaled_h_)) {
    scaler_.prepare(w, h, plan, sharp_);
    prepared_ = true;
    plan_ = plan;
    scaled_w_ = w;
    scaled_h_ = h;
    everything = true;
  }
  out_w_ = out.width;
  out_h_ = out.height;
  all_changed_ = false;
  const bool changed = std::exchange(some_changed_, false);
  if (out.pixels == nullptr || out.width <= 0 || out.height <= 0) return written_;
  std::uint32_t* area =
      out.pixels + static_cast<std::ptrdiff_t>(plan.area.y) * out.pitch + plan.area.x;
  if (everything) {
    // Black around the picture only: the picture covers the rest, and a
    // window's pixels written twice cost twice (4.8 MB at 1280 x 960).
    const PixelRect inner = shown ? clipped(plan.area, out.width, out.height) : PixelRect{};
    for (int y = 0; y < out.height; ++y) {
      std::uint32_t* row = out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch;
      // With no picture shown the inner rectangle is empty, and this branch blackens each row in
      // full.
      if (y < inner.y || y >= inner.y + inner.h) {
        std::fill(row, row + out.width, out.black);
      } else {
        std::fill(row, row + inner.x, out.black);
        std::fill(row + inner.x + inner.w, row + out.width, out.black);
      }
    }
    if (shown) scaler_.scale(picture_.colours(), area, out.pitch);
    written_.push_back({0, 0, out.width, out.height});
    return written_;
  }
  if (!shown || !changed) return written_;
  scaler_.scale_changes(picture_.colours(), picture_.changes(), area, out.pitch, written_);
  // The scaler counts from the corner of the picture's area, the caller from the window's: with
  // the area at x 160, a rectangle at 10 becomes 170.
  for (PixelRect& r : written_) {
    r.x += plan.area.x;
    r.y += plan.area.y;
  }
  return written_;
}

}  // namespace velota
