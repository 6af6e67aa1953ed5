// Scene 3: Manhattan at dusk. The sky burns from orange at the horizon
// through pink to night blue; the towers stand dark against it with their
// windows lit. Scene 3 sets its own attributes 4, 5 and 6 (navy, grey,
// dark teal) and inherits 1 and 3 (lime, orange) from scene 2, so its
// palette is always the same.
#include <cmath>

#include "art/artwork.h"
#include "art/noise.h"
#include "art/scenery.h"

namespace velota::art {

namespace {

Colour sky_at(int, int y) {
  return Scenery::gradient({{0, rgb(0, 0, 60)},
                            {0.3f, rgb(0, 0, 150)},
                            {0.55f, rgb(110, 40, 190)},
                            {0.75f, rgb(230, 80, 170)},
                            {0.9f, rgb(255, 140, 60)},
                            {1, rgb(255, 190, 40)}},
                           y / 150.0f);
}

struct Tower {
  int left, right, top;
  int style;  // 0 plain, 1 set-backs, 2 the Empire State, 3 the Chrysler, 4 a twin tower
};

class Skyline {
 public:
  Skyline(Scenery& s, Ditherer& walls) : s_(s), walls_(walls) {}
  void set_window_density(float d) { density_ = d; }

  void tower(const Tower& t, float shade, int seed) {
    Canvas& c = s_.canvas();
    const Colour wall = scale(rgb(30, 60, 80), shade);
    const Paint body = [this, wall](int x, int y) { return walls_.at(wall, x, y); };
    const int bottom = c.height() - 1;
    switch (t.style) {
      case 1: {
        const int w = t.right - t.left;
        c.fill_rect(t.left, t.top + 30, t.right, bottom, body);
        c.fill_rect(t.left + w / 6, t.top + 12, t.right - w / 6, bottom, body);
        c.fill_rect(t.left + w / 3, t.top, t.right - w / 3, bottom, body);
        break;
      }
      case 2: {  // set-backs, the mast and its lit crown
        const int mid = (t.left + t.right) / 2;
        c.fill_rect(t.left, t.top + 40, t.right, bottom, body);
        c.fill_rect(t.left + 5, t.top + 22, t.right - 5, bottom, body);
        c.fill_rect(mid - 6, t.top + 10, mid + 6, bottom, body);
        c.fill_rect(mid - 3, t.top + 3, mid + 3, t.top + 10, solid(7));
        c.fill_rect(mid - 1, t.top - 16, mid + 1, t.top + 3, solid(8));
        c.fill_rect(mid, t.top - 26, mid, t.top - 16, solid(7));
        c.fill_rect(mid - 4, t.top + 10, mid + 4, t.top + 11, solid(3));
        c.fill_rect(mid - 6, t.top + 22, mid + 6, t.top + 22, solid(11));
        break;
      }
      case 3: {  // the Chrysler's crown of arches and its needle
        const int mid = (t.left + t.right) / 2;
        c.fill_rect(t.left, t.top + 30, t.right, bottom, body);
        for (int k = 0; k < 5; ++k) {
          const float half = 9 - k * 1.8f;
          const int y = t.top + 24 - k * 6;
          c.fill_ellipse(mid, y, half, 6, solid(k % 2 ? 7 : 15));
          c.fill_ellipse(mid, y + 1, half - 1.5f, 5, solid(8));
          for (int w = -2; w <= 2; ++w)
            if (std::abs(w) * 2 < half - 2)
              c.fill_rect(mid + w * 3 - 1, y - 2, mid + w * 3, y, solid(11));
        }
        c.fill_rect(mid - 1, t.top - 8, mid, t.top + 1, solid(7));
        c.fill_rect(mid, t.top - 20, mid, t.top - 8, solid(15));
        break;
      }
      default:
        c.fill_rect(t.left, t.top, t.right, bottom, body);
        if (t.style == 4) {
          c.fill_rect(t.left, t.top, t.right, t.top + 1, solid(7));
          for (int x = t.left + 1; x < t.right; x += 2)
            c.fill_rect(x, t.top + 2, x, bottom, solid(8));
        }
        break;
    }
    windows(t, seed);
  }

  void windows(const Tower& t, int seed) {
    Canvas& c = s_.canvas();
    if (t.style == 4) {
      // The twin towers' narrow windows: strips of light on some floors.
      for (int y = t.top + 6; y < c.height(); y += 3)
        for (int x = t.left + 2; x < t.right - 1; x += 2)
          if (hash01(x, y, seed) < 0.18f) c.set(x, y, hash01(x, y, seed + 1) < 0.5f ? 11 : 15);
      return;
    }
    for (int y = t.top + 4; y < c.height() - 1; y += 4) {
      for (int x = t.left + 2; x < t.right - 1; x += 3) {
        if (c.get(x, y) == 7 || c.get(x, y) == 15) continue;
        const float h = hash01(x, y, seed);
        if (h < density_)
          c.fill_rect(x, y, x + 1, y + 1, solid(h < 0.12f ? 15 : h < 0.26f ? 11 : 3));
      }
    }
  }

 private:
  Scenery& s_;
  Ditherer& walls_;
  float density_ = 0.36f;
};

void stars_and_moon(Scenery& s) {
  Canvas& c = s.canvas();
  for (int i = 0; i < 70; ++i) {
    const int x = int(hash01(i, 1, 101) * c.width());
    const int y = int(hash01(i, 2, 101) * hash01(i, 3, 101) * 60);
    c.set(x, y, i % 5 ? 7 : 15);
  }
  // A crescent: a white disc with the sky's disc cut from it.
  const float mx = 540, my = 26, r = 9;
  c.fill_ellipse(mx, my, r * kPixelAspect, r, solid(15));
  c.fill_ellipse(mx + 5, my - 2, r * kPixelAspect, r, s.field(sky_at));
}

}  // namespace

Canvas paint_new_york(const img::PaletteRgb& palette) {
  Scenery s(palette, {0, 3, 4, 12, 13, 9, 15});
  Canvas& c = s.canvas();
  c.fill_rect(0, 0, c.width() - 1, c.height() - 1, s.field(sky_at));
  stars_and_moon(s);
  Ditherer walls(palette, {0, 4, 6, 8});
  Skyline skyline(s, walls);
  // Far towers, lighter with haze, then the famous ones, then the near blocks.
  for (int i = 0; i < 30; ++i) {
    const int left = int(i * 22 + hash01(i, 1, 111) * 10) - 8;
    const int width = 14 + int(hash01(i, 2, 111) * 16);
    const int top = 92 + int(hash01(i, 3, 111) * 40);
    skyline.tower({left, left + width, top, hash01(i, 4, 111) < 0.3f ? 1 : 0}, 1.5f, 200 + i);
  }
  skyline.tower({40, 62, 24, 4}, 1.2f, 301);  // the twin towers
  skyline.tower({68, 90, 26, 4}, 1.2f, 302);
  skyline.tower({300, 346, 62, 2}, 1.1f, 303);  // the Empire State
  skyline.tower({430, 456, 56, 3}, 1.1f, 304);  // the Chrysler
  skyline.tower({200, 236, 78, 1}, 1.0f, 305);
  skyline.tower({590, 630, 84, 1}, 1.0f, 306);
  skyline.set_window_density(0.2f);
  for (int i = 0; i < 26; ++i) {
    const int left = int(i * 26 + hash01(i, 1, 121) * 8) - 10;
    const int width = 18 + int(hash01(i, 2, 121) * 18);
    const int top = 128 + int(hash01(i, 3, 121) * 34);
    skyline.tower({left, left + width, top, 0}, 0.6f, 400 + i);
  }
  // Water towers on the near roofs.
  for (int i = 0; i < 9; ++i) {
    const int x = int(hash01(i, 5, 131) * c.width());
    int y = 0;
    while (y < c.height() && c.get(x, y) != 0 && c.get(x, y) != 4 && c.get(x, y) != 6 &&
           c.get(x, y) != 8)
      ++y;
    if (y < 120 || y >= c.height() - 10) continue;
    c.fill_rect(x - 3, y - 8, x + 3, y - 3, solid(0));
    const Point roof[] = {
        {float(x - 4), float(y - 8)}, {float(x), float(y - 12)}, {float(x + 4), float(y - 8)}};
    c.fill_polygon(roof, solid(0));
    c.line(x - 3, y - 3, x - 3, y, solid(0));
    c.line(x + 3, y - 3, x + 3, y, solid(0));
  }
  return s.canvas();
}

}  // namespace velota::art
