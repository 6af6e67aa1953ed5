// Scene 4: a palm beach in the tropics at noon. Turquoise shallows run out
// to a deep blue sea with a sail and an island; palms lean over white sand.
// The road is drawn in attribute 11 here, the colour of the sand.
#include <cmath>

#include "art/artwork.h"
#include "art/noise.h"
#include "art/scenery.h"

namespace velota::art {

namespace {

constexpr int kHorizon = 96;

Colour sky_at(int, int y) {
  return Scenery::gradient({{0, rgb(0, 0, 230)}, {0.6f, rgb(60, 90, 255)}, {1, rgb(200, 220, 255)}},
                           y / float(kHorizon));
}

Colour sea_at(int x, int y) {
  const float t = (y - kHorizon) / 50.0f;
  const float wave = fbm(x / 14.0f, y / 1.5f, 141);
  Colour c = Scenery::gradient({{0, rgb(0, 40, 140)},
                                {0.4f, rgb(0, 80, 170)},
                                {0.75f, rgb(40, 150, 160)},
                                {1, rgb(80, 210, 150)}},
                               t);
  if (wave > 0.68f) c = mix(c, rgb(230, 255, 255), 0.6f);
  return c;
}

void palm(Scenery& s, Ditherer& bark, Ditherer& leaves, Point base, float height, float lean,
          int seed) {
  Canvas& c = s.canvas();
  // A curved trunk in rings, lit on the left.
  Point last = base;
  const int segments = 14;
  for (int k = 1; k <= segments; ++k) {
    const float u = k / float(segments);
    const Point next = {base.x + lean * u * u, base.y - height * u};
    const float w = 7 - 3 * u;
    c.limb(last, next, w, w, [&](int x, int y) {
      const float side = (x - (last.x + next.x) / 2) / w;
      const bool ring = (int(y + u * 3) % 5) == 0;
      Colour bark_colour = mix(rgb(200, 150, 80), rgb(100, 45, 10), clamp01(side + 0.5f));
      if (ring) bark_colour = scale(bark_colour, 0.6f);
      return bark.at(bark_colour, x, y);
    });
    last = next;
  }
  const Point top = last;
  // Fronds: arcs that droop, light on top, dark underneath.
  for (int f = 0; f < 9; ++f) {
    const float angle = -3.05f + f * 0.38f + (f >= 5 ? 0.55f : 0);
    const float len = 34 + 10 * hash01(f, seed, 151);
    Point prev = top;
    for (int k = 1; k <= 8; ++k) {
      const float u = k / 8.0f;
      const Point p = {top.x + std::cos(angle) * len * u,
                       top.y + std::sin(angle) * len * u / kPixelAspect + 16 * u * u};
      const float w = 7 * (1 - u) + 1.5f;
      c.limb(prev, p, w, w, [&](int x, int y) {
        const float below = (y - (prev.y + p.y) / 2) / 3.0f;
        return leaves.at(mix(rgb(110, 230, 80), rgb(10, 90, 60), clamp01(below + 0.5f)), x, y);
      });
      // Leaflets hanging from the rib.
      if (k % 2 == 0)
        c.line(int(p.x), int(p.y), int(p.x - 2), int(p.y + 5),
               [&](int x, int y) { return leaves.at(rgb(20, 120, 60), x, y); });
      prev = p;
    }
  }
  // Coconuts.
  for (int k = 0; k < 3; ++k)
    c.fill_ellipse(top.x - 3 + k * 3, top.y + 3 + (k % 2), 2.5f, 2, solid(k == 1 ? 8 : 1));
}

}  // namespace

Canvas paint_tropic(const img::PaletteRgb& palette) {
  Scenery s(palette, {0, 6, 10, 12, 14, 15});
  Canvas& c = s.canvas();
  Ditherer blues(palette, {12, 14, 15});
  Ditherer sand(palette, {3, 11, 15, 7, 1});
  Ditherer bark(palette, {0, 1, 3, 8, 11});
  Ditherer leaves(palette, {0, 6, 10, 11});
  c.fill_rect(0, 0, c.width() - 1, kHorizon - 1,
              [&](int x, int y) { return blues.at(sky_at(x, y), x, y); });
  // The sun, high on the right, and a few trade-wind clouds.
  c.fill_ellipse(560, 22, 13 * kPixelAspect, 13,
                 [&](int x, int y) { return blues.at(rgb(255, 255, 240), x, y); });
  s.cloud(180, 30, 110, 14, rgb(255, 255, 255), rgb(170, 180, 230), 11);
  s.cloud(400, 52, 70, 9, rgb(255, 255, 255), rgb(170, 180, 230), 12);
  // The sea.
  c.fill_rect(0, kHorizon, c.width() - 1, 150, s.field(sea_at));
  // An island with two palms on the horizon, and a sail.
  c.fill_ellipse(470, kHorizon + 1, 40, 6,
                 [&](int x, int y) { return leaves.at(rgb(10, 90, 60), x, y); });
  c.fill_rect(430, kHorizon, 510, kHorizon + 1,
              [&](int x, int y) { return leaves.at(rgb(0, 60, 50), x, y); });
  for (int k = 0; k < 2; ++k) {
    const int px = 460 + k * 14;
    c.line(px, kHorizon - 4, px + 2, kHorizon - 14, solid(0));
    c.fill_ellipse(px + 2, kHorizon - 14, 5, 2, solid(6));
  }
  const Point sail[] = {{250, 112}, {262, 86}, {264, 112}};
  c.fill_polygon(sail, solid(15));
  const Point sail2[] = {{265, 112}, {265, 92}, {276, 112}};
  c.fill_polygon(sail2, solid(7));
  c.fill_rect(246, 113, 278, 115, solid(9));
  // Surf, then the wet and the dry sand.
  for (int x = 0; x < c.width(); ++x) {
    const int shore = int(ridge(x, 150, 5, 80, 161));
    for (int y = shore - 3; y < c.height(); ++y) {
      Colour col;
      if (y < shore) {
        col = rgb(250, 255, 255);
      } else if (y < shore + 6) {
        col = rgb(190, 170, 110);
      } else {
        const float n = fbm(x / 8.0f, y / 3.0f, 162);
        col = mix(rgb(245, 225, 160), rgb(205, 185, 90),
                  clamp01((y - shore) / 40.0f) * 0.7f + 0.2f * n);
      }
      c.set(x, y, y < shore ? 15 : sand.at(col, x, y));
    }
  }
  // Foam lines in the shallows.
  for (int k = 0; k < 3; ++k) {
    const int y0 = 128 + k * 7;
    for (int x = 0; x < c.width(); ++x)
      if (fbm(x / 10.0f, k * 3.0f, 171) > 0.55f)
        c.set(x, y0 + int(3 * std::sin(x / 40.0f + k)), 15);
  }
  // Palms, shells and a beach umbrella.
  palm(s, bark, leaves, {40, 199}, 150, 40, 1);
  palm(s, bark, leaves, {95, 196}, 110, 55, 2);
  palm(s, bark, leaves, {600, 199}, 140, -45, 3);
  palm(s, bark, leaves, {555, 190}, 90, -25, 4);
  const Point umbrella[] = {{300, 150}, {330, 138}, {360, 150}};
  c.fill_polygon(umbrella, solid(9));
  const Point stripe[] = {{322, 150}, {330, 138}, {338, 150}};
  c.fill_polygon(stripe, solid(15));
  c.line(330, 150, 330, 176, solid(8));
  c.fill_ellipse(316, 178, 8, 2, [&](int x, int y) { return sand.at(rgb(170, 150, 60), x, y); });
  return s.canvas();
}

}  // namespace velota::art
