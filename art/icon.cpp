/*
 * Paints a taxi icon from shapes given as signed distance functions on a 32-unit grid, with y
 * growing downwards. Small builders make and combine the shapes, the canvas samples them into
 * float pixels, and the result is turned into bytes at the end. Each fill goes over the earlier
 * ones, so the order of the calls in paint_icon decides what stays visible.
 */
#include "art/icon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <span>

namespace velota::art {

namespace {

constexpr float kGrid = 32;

// Channels run from 0 to 1, and a colour is opaque unless given an alpha.
struct Rgba {
  float r, g, b, a = 1;
};

struct Vec {
  float x, y;
};

// A shape by its signed distance in grid units (below 0 inside), and the
// box it lies in, so that painting looks only at the pixels there.
struct Shape {
  std::function<float(Vec)> distance;
  Vec min, max;
};

// Projects p onto the line through a and b and clamps to the ends. The two points must differ,
// since the squared length is the divisor.
float segment_distance(Vec p, Vec a, Vec b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Needs at least one corner. The last corner is joined to the first by itself, so the first must
// not be repeated at the end.
Shape polygon(std::initializer_list<Vec> corners) {
  const std::vector<Vec> pts(corners);
  Vec min = pts.front(), max = pts.front();
  for (const Vec& c : pts) {
    min = {std::min(min.x, c.x), std::min(min.y, c.y)};
    max = {std::max(max.x, c.x), std::max(max.y, c.y)};
  }
  return {[pts](Vec p) {
            float nearest = 1e9f;
            bool inside = false;
            for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
              nearest = std::min(nearest, segment_distance(p, pts[j], pts[i]));
              // Even-odd test: each edge crossed to the right of p flips the state. Comparing both
              // ends with the same > counts a shared corner once and skips level edges, which
              // would divide by zero.
              if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
                  p.x < pts[j].x + (p.y - pts[j].y) * (pts[i].x - pts[j].x) / (pts[i].y - pts[j].y))
                inside = !inside;
            }
            return inside ? -nearest : nearest;
          },
          min, max};
}

Shape circle(Vec c, float r) {
  return {[c, r](Vec p) { return std::hypot(p.x - c.x, p.y - c.y) - r; },
          {c.x - r, c.y - r},
          {c.x + r, c.y + r}};
}

Shape rounded_box(Vec from, Vec to, float radius) {
  const Vec centre{(from.x + to.x) / 2, (from.y + to.y) / 2};
  // The box is shrunk by the radius and the distance then reduced by it, which rounds the corners.
  // For the tile from 1 to 31 with radius 6, half is 9: the edge point (1, 16) gives 6 - 6 = 0,
  // the corner (1, 1) about 8.5 - 6 = 2.5, outside.
  const Vec half{(to.x - from.x) / 2 - radius, (to.y - from.y) / 2 - radius};
  return {[=](Vec p) {
            const float qx = std::abs(p.x - centre.x) - half.x,
                        qy = std::abs(p.y - centre.y) - half.y;
            const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
            return outside + std::min(std::max(qx, qy), 0.f) - radius;
          },
          from, to};
}

Shape box(Vec from, Vec to) { return rounded_box(from, to, 0); }

// A negative `by` shrinks the shape. This relies on the size of the distance, while fill looks
// only at its sign.
Shape grown(const Shape& s, float by) {
  return {[d = s.distance, by](Vec p) { return d(p) - by; },
          {s.min.x - by, s.min.y - by},
          {s.max.x + by, s.max.y + by}};
}
// Union: the nearest shape wins. The list must not be empty, and the shapes are copied because the
// returned function outlives the list.
Shape joined(std::initializer_list<Shape> shapes) {
  const std::vector<Shape> all(shapes);
  Vec min = all.front().min, max = all.front().max;
  for (const Shape& s : all) {
    min = {std::min(min.x, s.min.x), std::min(min.y, s.min.y)};
    max = {std::max(max.x, s.max.x), std::max(max.y, s.max.y)};
  }
  return {[all](Vec p) {
            float d = 1e9f;
            for (const Shape& s : all) d = std::min(d, s.distance(p));
            return d;
          },
          min, max};
}
// Intersection: a point must be inside both. If the two do not meet, the box may be inverted and
// nothing is painted.
Shape within(const Shape& s, const Shape& clip) {
  return {[d = s.distance, c = clip.distance](Vec p) { return std::max(d(p), c(p)); },
          {std::max(s.min.x, clip.min.x), std::max(s.min.y, clip.min.y)},
          {std::min(s.max.x, clip.max.x), std::min(s.max.y, clip.max.y)}};
}

class IconCanvas {
 public:
  explicit IconCanvas(int size) : size_(size), pixels_(std::size_t(size) * size * 4, 0.f) {}

  // Paints the shape over what is there, each pixel by how much of it the
  // shape covers (4 x 4 samples), its colour from `paint` at the pixel's centre.
  void fill(const Shape& shape, const std::function<Rgba(Vec)>& paint) {
    constexpr int kSamples = 4;
    const float unit = kGrid / size_;
    // Both bounds are clamped to the canvas, so shapes may reach past the grid; `last` is
    // exclusive.
    const auto first = [&](float at) { return std::clamp(int(std::floor(at / unit)), 0, size_); };
    const auto last = [&](float at) { return std::clamp(int(std::ceil(at / unit)), 0, size_); };
    for (int y = first(shape.min.y); y < last(shape.max.y); ++y) {
      for (int x = first(shape.min.x); x < last(shape.max.x); ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx)
            if (shape.distance(
                    {(x + (sx + 0.5f) / kSamples) * unit, (y + (sy + 0.5f) / kSamples) * unit}) < 0)
              ++hits;
        // Besides saving work, this keeps alpha above zero for opaque paints; blending nothing
        // onto an empty pixel would divide 0 by 0.
        if (hits == 0) continue;
        const Rgba c = paint({(x + 0.5f) * unit, (y + 0.5f) * unit});
        // Coverage scales the alpha: 8 of 16 samples inside an opaque shape give 0.5.
        blend(x, y, c, c.a * float(hits) / (kSamples * kSamples));
      }
    }
  }
  void fill(const Shape& shape, Rgba colour) {
    fill(shape, [colour](Vec) { return colour; });
  }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(pixels_.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(pixels_[i], 0.f, 1.f) * 255));
    return out;
  }

 private:
  // Source over, on colours that are not premultiplied.
  void blend(int x, int y, Rgba c, float alpha) {
    float* px = &pixels_[(std::size_t(y) * size_ + x) * 4];
    // `under` is what the old pixel still contributes. Half coverage over an empty pixel gives
    // alpha 0.5 with the full source colour; over an opaque one, alpha 1 and the average of both
    // colours.
    const float under = px[3] * (1 - alpha);
    const float a = alpha + under;
    const float src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) px[k] = (src[k] * alpha + px[k] * under) / a;
    px[3] = a;
  }

  int size_;
  std::vector<float> pixels_;
};

constexpr Rgba rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f}; }

Rgba mixed(Rgba a, Rgba b, float t) {
  // Gradients are evaluated beyond their ends, so t must be clamped: the tile's reaches (31 - 1) /
  // 24 = 1.25 at its foot.
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

}  // namespace

std::vector<std::uint8_t> paint_icon(int size) {
  IconCanvas icon(size);
  // At 32 pixels one grid unit is one pixel, just enough for the one-unit-high road markings.
  const bool detailed = size >= 32;  // road markings, lamps
  const bool fine = size >= 48;      // checker band, sign lettering, door handles

  // The tile: night sky over the city, the road along its foot.
  const Shape tile = rounded_box({1, 1}, {31, 31}, 6);
  icon.fill(tile, [](Vec p) { return mixed(rgb(52, 92, 190), rgb(18, 28, 78), (p.y - 1) / 24); });
  // Clipping to the tile keeps the road inside the rounded lower corners.
  const Shape road = within(box({0, 24}, {32, 32}), tile);
  icon.fill(road, rgb(70, 70, 84));
  if (detailed) {
    for (float x = 3; x < 31; x += 6)
      icon.fill(within(box({x, 27.5f}, {x + 3, 28.5f}), tile), rgb(230, 230, 230));
  }

  // The cab, nose to the left as it drives in the game.
  const Shape body = polygon({{3, 16}, {5, 14}, {27, 14}, {29, 16}, {29, 22}, {3, 22}});
  // The cabin reaches half a unit into the body, so no gap shows between them.
  const Shape cabin = polygon({{8, 14.5f}, {11, 9}, {22, 9}, {25, 14.5f}});
  const Shape sign = box({13.5f, 6.5f}, {19.5f, 9});
  const Shape front_wheel = circle({9, 22}, 3.3f), rear_wheel = circle({23.5f, 22}, 3.3f);
  const Shape car = joined({body, cabin, sign, front_wheel, rear_wheel});

  // Painted before the car's parts, which then leave only a dark rim. The rim is wider at small
  // sizes to stay visible: 0.9 units are 0.45 pixels at size 16.
  icon.fill(grown(car, size <= 24 ? 0.9f : 0.7f), rgb(12, 12, 16));
  icon.fill(joined({body, cabin}),
            [](Vec p) { return mixed(rgb(255, 214, 40), rgb(212, 150, 0), (p.y - 9) / 13); });
  icon.fill(sign, rgb(250, 250, 240));
  const Rgba glass = rgb(120, 170, 255);
  icon.fill(polygon({{10.3f, 14}, {12.2f, 10.2f}, {15.8f, 10.2f}, {15.8f, 14}}), glass);
  icon.fill(polygon({{17.2f, 14}, {17.2f, 10.2f}, {20.8f, 10.2f}, {22.7f, 14}}), glass);
  if (fine) {
    // The checker band along the waist.
    for (int k = 0; k < 16; ++k) {
      // Sixteen squares of 1.5 units run from x = 4 to 28, inside the body's 3 to 29; odd ones sit
      // one row lower.
      const float x = 4 + k * 1.5f;
      icon.fill(box({x, 16.5f + (k % 2) * 1.2f}, {x + 1.5f, 17.7f + (k % 2) * 1.2f}),
                rgb(20, 20, 20));
    }
  }
  if (detailed) {
    icon.fill(box({3, 15.5f}, {4.5f, 17.5f}), rgb(255, 255, 220));
    icon.fill(box({27.7f, 16}, {29, 18}), rgb(220, 30, 30));
  }
  if (fine) {
    // "TAXI" is too small to read; a dark bar on the sign stands for it.
    icon.fill(box({14.5f, 7.4f}, {18.5f, 8.2f}), rgb(30, 30, 30));
    for (float x : {11.5f, 17.f}) icon.fill(box({x, 19}, {x + 1.5f, 19.5f}), rgb(90, 70, 0));
  }
  // The wheels come last to cover the body's lower edge, which passes through their centres at y =
  // 22. The hub's radius is 3.3 - 1.9 = 1.4.
  for (const Shape& wheel : {front_wheel, rear_wheel}) {
    icon.fill(wheel, rgb(24, 24, 28));
    icon.fill(grown(wheel, -1.9f), rgb(190, 190, 200));
  }
  return icon.bytes();
}

}  // namespace velota::art
