/*
 * Paints shapes into a row-major array of one-byte attributes and hands the result out as a
 * picture or a sprite with its mask. Each shape routine works out which pixels it covers, then
 * sends them through plot, which asks the Paint for an attribute and stores it with set. The area
 * shapes clip their loops to the canvas first, while line relies on the bounds check in set. Later
 * shapes overwrite earlier ones, so painting order is layering order, and outline belongs after
 * the shapes it should surround.
 */
#include "art/canvas.h"

#include <algorithm>
#include <cmath>

namespace velota::art {

// The default fill is 0, an opaque attribute; a canvas meant for a sprite has to start as kClear.
Canvas::Canvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

std::uint8_t Canvas::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kClear;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Canvas::set(int x, int y, std::uint8_t attribute) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = attribute;
}

void Canvas::fill_rect(int x0, int y0, int x1, int y1, const Paint& paint) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) plot(x, y, paint);
}

void Canvas::fill_polygon(std::span<const Point> points, const Paint& paint) {
  if (points.size() < 3) return;
  float top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<float> crossings;
  for (int y = std::max(0, int(std::floor(top)));
       y <= std::min(height_ - 1, int(std::ceil(bottom))); ++y) {
    const float cy = y + 0.5f;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point a = points[i];
      const Point b = points[(i + 1) % points.size()];
      // The half-open test counts a vertex lying exactly on cy once, not twice, so crossings stay
      // paired. It also skips horizontal edges, which would divide by zero below.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Pixel x has its centre at x + 0.5, hence the half subtracted. Crossings 2.0 and 5.0 give
      // pixels 2 to 4, and a neighbour starting at 5.0 begins at pixel 5.
      const int x0 = int(std::ceil(crossings[i] - 0.5f));
      const int x1 = int(std::floor(crossings[i + 1] - 0.5f));
      for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) plot(x, y, paint);
    }
  }
}

void Canvas::fill_ellipse(float cx, float cy, float rx, float ry, const Paint& paint) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = std::max(0, int(std::floor(cy - ry))); y <= std::min(height_ - 1, int(cy + ry));
       ++y) {
    const float dy = (y + 0.5f - cy) / ry;
    // Rounding the row range outwards can admit a row whose centre misses the ellipse; the square
    // root would then be of a negative number.
    if (dy * dy > 1) continue;
    const float half = rx * std::sqrt(1 - dy * dy);
    const int x0 = int(std::ceil(cx - half - 0.5f));
    const int x1 = int(std::floor(cx + half - 0.5f));
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) plot(x, y, paint);
  }
}

void Canvas::line(int x0, int y0, int x1, int y1, const Paint& paint) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // Bresenham's error term, with dy kept negative so one loop serves all directions. From (0,0) to
  // (2,1) it starts at 1 and plots (0,0), (1,1), (2,1).
  int err = dx + dy;
  for (;;) {
    plot(x0, y0, paint);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::limb(Point a, Point b, float wa, float wb, const Paint& paint) {
  // Distances are measured with the pixel's true shape, so a limb keeps its
  // thickness whatever its direction.
  const float ax = a.x, ay = a.y * kPixelAspect, bx = b.x, by = b.y * kPixelAspect;
  const float vx = bx - ax, vy = by - ay;
  // The floor avoids dividing by zero when a and b coincide; t is then 0 and a disc of width wa is
  // drawn.
  const float len2 = std::max(vx * vx + vy * vy, 1e-6f);
  const float reach = std::max(wa, wb) / 2 + 1;
  const int x0 = int(std::floor(std::min(a.x, b.x) - reach));
  const int x1 = int(std::ceil(std::max(a.x, b.x) + reach));
  const int y0 = int(std::floor(std::min(a.y, b.y) - reach / kPixelAspect));
  const int y1 = int(std::ceil(std::max(a.y, b.y) + reach / kPixelAspect));
  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) {
      const float px = x + 0.5f, py = (y + 0.5f) * kPixelAspect;
      // The nearest point on the segment, as a fraction from a to b; clamping it makes the round
      // ends.
      const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0f, 1.0f);
      const float qx = ax + t * vx - px, qy = ay + t * vy - py;
      const float w = wa + (wb - wa) * t;
      if (qx * qx + qy * qy <= w * w / 4) plot(x, y, paint);
    }
  }
}

void Canvas::fill_where(const std::function<bool(int x, int y)>& inside, const Paint& paint) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (inside(x, y)) plot(x, y, paint);
}

void Canvas::outline(std::uint8_t attribute) {
  // Neighbours are tested in a copy, or each new rim pixel would count as filled and the rim would
  // spread right and down.
  const std::vector<std::uint8_t> before = pixels_;
  const auto filled = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width_ && y < height_ &&
           before[static_cast<std::size_t>(y) * width_ + x] != kClear;
  };
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (!filled(x, y) &&
          (filled(x - 1, y) || filled(x + 1, y) || filled(x, y - 1) || filled(x, y + 1)))
        set(x, y, attribute);
}

img::AttributePicture Canvas::picture(std::uint8_t clear_as) const {
  img::AttributePicture p{width_, height_, pixels_};
  for (std::uint8_t& a : p.attributes)
    if (a == kClear) a = clear_as;
  return p;
}

img::SpriteAndMask Canvas::sprite() const {
  std::vector<std::uint8_t> sprite = pixels_, mask(pixels_.size());
  for (std::size_t i = 0; i < sprite.size(); ++i) {
    const bool clear = sprite[i] == kClear;
    // Drawn by AND with the mask, then OR with the sprite: over background 6, a clear pixel gives
    // 6 & 15 | 0 = 6, a pixel of 4 gives 6 & 0 | 4 = 4.
    mask[i] = clear ? 15 : 0;
    if (clear) sprite[i] = 0;
  }
  return {encode_image(width_, height_, sprite), encode_image(width_, height_, mask)};
}

}  // namespace velota::art
