// An indexed picture being painted: one attribute (0..15) per pixel, or
// kClear for a sprite's transparent pixels. Shapes are filled through a
// Paint, which gives the attribute of each pixel it covers, so a shape can
// carry a flat colour, a dither pattern or a whole gradient.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/image_buffer.h"
#include "tools/img/picture_codec.h"

namespace velota::art {

// The 640x350 screen fills a 4:3 monitor, so a pixel is this much taller
// than it is wide: a round shape is this much wider in pixels than high.
inline constexpr float kPixelAspect = 1.37f;

inline constexpr std::uint8_t kClear = 255;

using Paint = std::function<std::uint8_t(int x, int y)>;
inline Paint solid(std::uint8_t attribute) {
  return [attribute](int, int) { return attribute; };
}

struct Point {
  float x, y;
};

class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t get(int x, int y) const;
  // Outside the canvas nothing happens.
  void set(int x, int y, std::uint8_t attribute);
  void plot(int x, int y, const Paint& paint) { set(x, y, paint(x, y)); }

  // Corners included.
  void fill_rect(int x0, int y0, int x1, int y1, const Paint& paint);
  // Pixels whose centres lie inside (even-odd rule).
  void fill_polygon(std::span<const Point> points, const Paint& paint);
  void fill_ellipse(float cx, float cy, float rx, float ry, const Paint& paint);
  void line(int x0, int y0, int x1, int y1, const Paint& paint);
  // A limb: a band from a to b whose width goes from wa to wb, round ends.
  void limb(Point a, Point b, float wa, float wb, const Paint& paint);
  // Every pixel for which `inside` holds.
  void fill_where(const std::function<bool(int x, int y)>& inside, const Paint& paint);
  // A one-pixel rim of `attribute` round everything that is not clear.
  void outline(std::uint8_t attribute);

  // The picture; clear pixels come out as `clear_as`.
  img::AttributePicture picture(std::uint8_t clear_as = 0) const;
  // A sprite and its mask: mask 0 where the sprite has a pixel, 15 where it
  // is clear; the sprite 0 where clear.
  img::SpriteAndMask sprite() const;

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace velota::art
