// The street in front of the pavement, one 80x100 tile drawn eight times
// across. Its markings, joints and grit repeat every 80 pixels, and the
// two road tiles are the same street moved on by half of that, so shown in
// turn, frame by frame, the road seems to run. The hazard tile is the
// first of them with a deep pothole, glass around it. A quiet band in the
// middle leaves the energy bar and the status lines easy to read.
#include <cmath>

#include "art/artwork.h"
#include "art/figures.h"
#include "art/noise.h"

namespace velota::art {

namespace {

constexpr int kWidth = 80, kHeight = 100;

std::uint8_t street(int x, int y) {
  // Kerb: a pale top face with a joint, a dark front face.
  if (y <= 2) return x % 80 == 12 ? 8 : (y == 0 ? 15 : 7);
  if (y <= 5) return x % 80 == 12 ? 0 : 8;
  // Lane dashes, a third of the way down.
  if (y >= 18 && y <= 22 && x % 80 < 40) return y == 22 ? 7 : 15;
  // Near gutter and pavement at the bottom, slabs jointed every 80.
  if (y >= 88) {
    if (y == 88) return 15;
    if (x % 80 == 52) return 8;
    return tone(7, 8, y > 95 ? 6 : 3, x, y);
  }
  if (y >= 84) return tone(8, 0, 8, x, y);  // the gutter's shadow
  // Asphalt: dark grey with black, grit and the odd pale stone.
  const float grit = hash01(x % 80, y, 211);
  if (grit < 0.012f) return 7;
  if (grit < 0.05f) return 0;
  // Tyre tracks are a little darker.
  const bool track = (y >= 30 && y <= 38) || (y >= 72 && y <= 80);
  return track ? tone(8, 0, 4, x, y) : 8;
}

void pothole(Canvas& c) {
  const float cx = 40, cy = 30, rx = 27, ry = 14;
  // Broken asphalt round the hole, then the hole, then its water.
  c.fill_where(
      [&](int x, int y) {
        const float dx = (x + 0.5f - cx) / (rx + 4), dy = (y + 0.5f - cy) / (ry + 3);
        return dx * dx + dy * dy < 1 + 0.25f * (fbm(x / 3.0f, y / 2.0f, 221) - 0.5f);
      },
      [](int x, int y) { return tone(7, 8, 8, x, y); });
  c.fill_where(
      [&](int x, int y) {
        const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
        return dx * dx + dy * dy < 1 + 0.3f * (fbm(x / 3.0f, y / 2.0f, 222) - 0.5f);
      },
      solid(0));
  c.fill_ellipse(cx + 3, cy + 3, rx - 9, ry - 6, [](int x, int y) { return tone(12, 0, 6, x, y); });
  c.fill_rect(int(cx - 8), int(cy + 4), int(cx + 6), int(cy + 4), solid(14));
  c.fill_rect(int(cx + 8), int(cy + 6), int(cx + 13), int(cy + 6), solid(14));
  // The lit far rim and the cracks running off.
  for (int x = int(cx - rx + 4); x < int(cx + rx - 4); ++x) {
    const float dx = (x + 0.5f - cx) / rx;
    c.set(x, int(cy - ry * std::sqrt(std::max(0.0f, 1 - dx * dx))) + 1, 15);
  }
  c.line(int(cx - rx - 2), int(cy), 2, int(cy - 8), solid(0));
  c.line(int(cx + rx), int(cy + 3), 78, int(cy + 12), solid(0));
  c.line(int(cx + 10), int(cy + ry), int(cx + 16), int(cy + ry + 14), solid(0));
  // Shards of glass glinting round it.
  const int shards[][2] = {{8, 48}, {14, 52}, {60, 50}, {70, 46}, {30, 54}, {50, 12}, {66, 10}};
  for (const auto& s : shards) {
    c.set(s[0], s[1], 15);
    c.set(s[0] + 1, s[1], 11);
    c.set(s[0] + 1, s[1] + 1, 14);
  }
  // A warning: a red and white cone beside the hole.
  const float kx = 71, ky = 40;
  const Point cone[] = {{kx - 5, ky}, {kx, ky - 14}, {kx + 5, ky}};
  c.fill_polygon(cone, solid(9));
  c.fill_rect(int(kx - 3), int(ky - 7), int(kx + 3), int(ky - 5), solid(15));
  c.fill_rect(int(kx - 7), int(ky), int(kx + 7), int(ky + 1), solid(9));
}

}  // namespace

Canvas paint_road_tile(int state) {
  Canvas c(kWidth, kHeight, 0);
  const int shift = state == 2 ? 40 : 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) c.set(x, y, street(x + shift, y));
  if (state == 3) pothole(c);
  return c;
}

}  // namespace velota::art
