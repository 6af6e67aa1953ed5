// Scene 1: Athens by day. The Acropolis rock with the Parthenon stands over
// a town of white houses and red roofs; Lycabettus rises on the right. Only
// attributes that keep their colour after a restart are used, so the scene
// looks the same whichever scene the lost game had reached.
#include <cmath>

#include "art/artwork.h"
#include "art/noise.h"
#include "art/scenery.h"

namespace velota::art {

namespace {

constexpr Colour kSkyTop = rgb(0, 10, 180);
constexpr Colour kSkyMiddle = rgb(30, 50, 245);
constexpr Colour kSkyLow = rgb(140, 150, 255);
constexpr Colour kMarble = rgb(240, 240, 235);
constexpr Colour kMarbleShade = rgb(150, 150, 150);

// The rock: a flat top carrying the temples, sheer cliffs below it, then
// slopes of scrub that spread out towards the town.
constexpr float kTopLeft = 195, kTopRight = 468, kTop = 92, kCliffFoot = 117;

float hill_top(float x) {
  if (x < kTopLeft - 18 || x > kTopRight + 22) return 1e9f;
  float y = kTop + 1.5f * std::sin(x / 23.0f) + 2 * (fbm(x / 30.0f, 2, 11) - 0.5f);
  if (x < kTopLeft) y += (kTopLeft - x) * 1.6f;
  if (x > kTopRight) y += (x - kTopRight) * 1.3f;
  return y;
}

float slope_top(float x) {
  const float centre = 330, half = 215;
  const float d = std::abs(x - centre) / half;
  if (d > 1) return 1e9f;
  return kCliffFoot - 6 + 36 * d * d + 4 * (fbm(x / 12.0f, 4, 12) - 0.5f);
}

void sky(Scenery& s) {
  Canvas& c = s.canvas();
  c.fill_rect(0, 0, c.width() - 1, 130, s.field([](int, int y) {
    return Scenery::gradient({{0, kSkyTop}, {0.45f, kSkyMiddle}, {1, kSkyLow}}, y / 125.0f);
  }));
  s.cloud(90, 28, 120, 18, rgb(255, 255, 255), rgb(160, 170, 230), 1);
  s.cloud(520, 18, 90, 14, rgb(255, 255, 255), rgb(160, 170, 230), 2);
  s.cloud(250, 52, 50, 8, rgb(230, 235, 255), rgb(150, 160, 230), 3);
}

// Greens come from their own few attributes (`greens`), so foliage reads
// as foliage and not as grey with green specks.
Paint green(Scenery& s, Ditherer& greens, Colour c) { return s.colour_from(greens, c); }

void mountains(Scenery& s, Ditherer& greens) {
  Canvas& c = s.canvas();
  // Hymettus far behind, blue with haze.
  for (int x = 0; x < c.width(); ++x) {
    const int top = int(ridge(x, 112, 8, 120, 5) - 5 * std::sin(x / 170.0f));
    for (int y = top; y < 150; ++y)
      c.plot(x, y, s.colour(mix(rgb(70, 80, 225), rgb(60, 70, 190), clamp01((y - top) / 25.0f))));
  }
  // Lycabettus: a round hill of pines, bare rock at the top, the chapel.
  const float peak_x = 578;
  for (int x = 505; x < c.width(); ++x) {
    const float d = (x - peak_x) / 72.0f;
    if (std::abs(d) > 1) continue;
    const int top = int(70 + 70 * d * d * (1.3f - 0.3f * std::abs(d)) + 2 * fbm(x / 5.0f, 1, 7));
    for (int y = top; y < 150; ++y) {
      const float n = fbm(x / 4.0f, y / 3.0f, 8);
      const float lit = 1.0f - 0.3f * smoothstep(-0.2f, 0.6f, d) + 0.2f * (n - 0.5f);
      const bool bare = y < 84 + 4 * n;
      if (bare) {
        c.plot(x, y, s.colour(scale(rgb(190, 175, 130), lit)));
      } else {
        c.plot(x, y, green(s, greens, scale(mix(rgb(40, 130, 45), rgb(90, 190, 70), n), lit)));
      }
    }
  }
  c.fill_rect(574, 62, 582, 68, s.colour(rgb(250, 250, 250)));
  c.fill_rect(577, 57, 579, 61, s.colour(rgb(250, 250, 250)));
  c.set(578, 56, 8);
  c.fill_rect(576, 65, 577, 68, solid(8));
  c.fill_rect(582, 63, 583, 68, s.colour(rgb(160, 160, 160)));
}

void rock(Scenery& s, Ditherer& greens) {
  Canvas& c = s.canvas();
  // The slopes first, scrub and pines over earth.
  for (int x = 100; x < 560; ++x) {
    const float top = slope_top(x);
    if (top > 200) continue;
    for (int y = int(top); y < 165; ++y) {
      const float n = fbm(x / 5.0f, y / 3.5f, 24);
      const float lit = x < 330 ? 1.0f : 0.8f;
      if (n > 0.5f) {
        c.plot(
            x, y,
            green(s, greens, scale(mix(rgb(30, 110, 40), rgb(80, 180, 60), (n - 0.5f) * 3), lit)));
      } else {
        c.plot(x, y, s.colour(scale(mix(rgb(175, 155, 100), rgb(130, 135, 80), n * 2), lit)));
      }
    }
  }
  // The cliff: limestone in vertical streaks, lit from the left.
  for (int x = int(kTopLeft) - 18; x < int(kTopRight) + 22; ++x) {
    const float top = hill_top(x);
    if (top > 200) continue;
    const float foot = kCliffFoot + 5 * fbm(x / 9.0f, 6, 25);
    for (int y = int(top); y < foot; ++y) {
      const float streak = fbm(x / 2.5f, y / 14.0f, 21);
      const float ledge = fbm(x / 30.0f, y / 2.0f, 22);
      float light = 0.85f + 0.4f * (streak - 0.5f) - 0.2f * (ledge < 0.3f);
      if (x < kTopLeft || x > 430) light *= 0.7f;
      c.plot(x, y, s.colour(scale(rgb(215, 190, 130), light)));
    }
  }
  // The wall round the top, the same stone, dressed.
  for (int x = int(kTopLeft) - 2; x < int(kTopRight) + 2; ++x) {
    const int top = int(hill_top(x));
    c.fill_rect(x, top - 4, x, top + 2,
                s.colour(x > 430 ? rgb(160, 145, 110) : rgb(225, 210, 165)));
    if (x % 9 == 0) c.set(x, top - 1, 8);
  }
  // Pines on the slopes.
  for (int i = 0; i < 55; ++i) {
    const float x = 130 + hash01(i, 5, 31) * 400;
    const float top = slope_top(x);
    if (top > 200) continue;
    const float y = top + 4 + hash01(i, 6, 31) * 30;
    if (y > 160) continue;
    const float r = 2.5f + hash01(i, 7, 31) * 2.5f;
    c.fill_ellipse(x, y, r * kPixelAspect, r, green(s, greens, rgb(20, 90, 35)));
    c.fill_ellipse(x - 1, y - 1, r * 0.6f * kPixelAspect, r * 0.6f,
                   green(s, greens, rgb(70, 170, 60)));
  }
}

// A Doric column: fluted by a darker line, lit from the left.
void column(Scenery& s, int x, int top, int bottom, int width, bool in_shadow) {
  Canvas& c = s.canvas();
  for (int y = top; y <= bottom; ++y) {
    for (int i = 0; i < width; ++i) {
      Colour m = i == 0 ? kMarble : mix(kMarble, kMarbleShade, float(i) / (width - 1));
      if (in_shadow) m = scale(m, 0.7f);
      c.plot(x + i, y, s.colour(m));
    }
  }
  c.fill_rect(x - 1, top - 1, x + width, top - 1, s.colour(kMarble));  // capital
}

void parthenon(Scenery& s) {
  Canvas& c = s.canvas();
  const int left = 282, right = 432, base = 90;
  // Steps.
  for (int step = 0; step < 3; ++step) {
    const int y = base - step * 2;
    c.fill_rect(left - 6 + step * 2, y - 1, right + 6 - step * 2, y,
                s.colour(step == 2 ? kMarble : rgb(200, 200, 190)));
    c.fill_rect(left - 6 + step * 2, y, right + 6 - step * 2, y, s.colour(kMarbleShade));
  }
  const int floor = base - 6, capital = base - 34;
  // The cella wall behind the columns, in shade.
  c.fill_rect(left + 6, capital + 2, right - 6, floor, s.colour(rgb(120, 115, 100)));
  c.fill_rect(left + 40, capital + 8, right - 30, floor, s.colour(rgb(80, 80, 80)));
  // Columns along the long side; a gap where they fell.
  for (int i = 0; i < 17; ++i) {
    const int x = left + i * 9;
    if (i == 9 || i == 10) {
      column(s, x, floor - 9 + (i - 9) * 4, floor, 5, false);  // drums left standing
      continue;
    }
    column(s, x, capital, floor, 5, false);
  }
  // Entablature: architrave, frieze with triglyphs, cornice; broken over the gap.
  c.fill_rect(left - 3, capital - 9, right + 5, capital - 2, s.colour(kMarble));
  c.fill_rect(left - 3, capital - 3, right + 5, capital - 2, s.colour(kMarbleShade));
  for (int x = left - 1; x < right + 4; x += 6)
    c.fill_rect(x, capital - 8, x + 1, capital - 5, s.colour(kMarbleShade));
  c.fill_rect(left - 4, capital - 11, right + 6, capital - 10, s.colour(rgb(255, 255, 245)));
  const float sky_y = capital - 12;
  for (int x = left + 76; x < left + 104; ++x) {
    const int cut = int(capital - 1 - 6 * std::sin((x - left - 76) / 28.0f * 3.14159f));
    for (int y = int(sky_y); y < cut; ++y)
      c.plot(x, y, s.field([](int, int yy) {
        return Scenery::gradient({{0, kSkyTop}, {0.45f, kSkyMiddle}, {1, kSkyLow}}, yy / 125.0f);
      }));
  }
  // West pediment, seen end on at the left.
  const Point pediment[] = {{float(left - 4), float(capital - 11)},
                            {float(left + 22), float(capital - 22)},
                            {float(left + 48), float(capital - 11)}};
  c.fill_polygon(pediment, s.colour(kMarble));
  const Point tympanum[] = {{float(left + 2), float(capital - 12)},
                            {float(left + 22), float(capital - 20)},
                            {float(left + 42), float(capital - 12)}};
  c.fill_polygon(tympanum, s.colour(rgb(170, 165, 150)));
}

void erechtheion(Scenery& s) {
  Canvas& c = s.canvas();
  const int left = 222, right = 262, base = 92;
  c.fill_rect(left, base - 20, right, base - 3, s.colour(rgb(200, 195, 180)));
  for (int x = left + 2; x < right; x += 6)
    c.fill_rect(x, base - 18, x + 2, base - 4, s.colour(kMarble));
  c.fill_rect(left - 2, base - 23, right + 2, base - 20, s.colour(kMarble));
  c.fill_rect(left + 4, base - 16, left + 5, base - 4, s.colour(rgb(90, 90, 90)));
  // The porch of the maidens.
  for (int x = right - 12; x < right; x += 4)
    c.fill_rect(x, base - 9, x + 1, base - 3, s.colour(kMarble));
  // Propylaea at the west gate.
  c.fill_rect(196, base - 14, 216, base - 4, s.colour(rgb(200, 195, 180)));
  for (int x = 198; x < 216; x += 4) c.fill_rect(x, base - 13, x + 1, base - 4, s.colour(kMarble));
  c.fill_rect(195, base - 16, 217, base - 14, s.colour(kMarble));
}

struct House {
  int x, width, height;
  bool red_roof;
};

void house(Scenery& s, int x, int base, int width, int height, bool red_roof, float haze,
           int seed) {
  Canvas& c = s.canvas();
  const Colour wall = mix(rgb(250, 250, 240), rgb(170, 175, 210), haze);
  const Colour side = mix(rgb(165, 165, 160), rgb(140, 145, 190), haze);
  const int top = base - height;
  const int side_width = std::max(2, width / 5);
  c.fill_rect(x, top, x + width - 1, base, s.colour(wall));
  c.fill_rect(x + width, top + 1, x + width + side_width - 1, base, s.colour(side));
  if (red_roof) {
    const Point roof[] = {{float(x - 2), float(top + 1)},
                          {float(x + width / 2), float(top - 5 - width / 12)},
                          {float(x + width + side_width + 1), float(top + 1)}};
    c.fill_polygon(roof, s.colour(mix(rgb(190, 40, 20), rgb(170, 120, 140), haze)));
  } else {
    c.fill_rect(x - 1, top - 1, x + width, top,
                s.colour(mix(rgb(200, 200, 190), rgb(160, 165, 200), haze)));
  }
  // Windows: dark, with a shutter of colour now and then.
  const int rows = std::max(1, (height - 4) / 8);
  const int cols = std::max(1, (width - 2) / 7);
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < cols; ++k) {
      const int wx = x + 3 + k * 7, wy = top + 3 + r * 8;
      if (wx + 2 >= x + width - 1 || wy + 3 >= base - 1) continue;
      const bool shutter = hash01(seed, r * 10 + k, 41) < 0.3f;
      c.fill_rect(wx, wy, wx + 2, wy + 3,
                  s.colour(shutter ? mix(rgb(60, 170, 60), wall, haze)
                                   : mix(rgb(20, 20, 60), rgb(110, 110, 160), haze)));
    }
  }
}

void town(Scenery& s, Ditherer& greens) {
  Canvas& c = s.canvas();
  // Three rows of houses, the farthest pale with haze, lowest in front.
  const struct Row {
    int base, min_h, max_h, min_w, max_w;
    float haze;
    int seed;
  } rows[] = {{150, 8, 14, 10, 18, 0.55f, 51},
              {170, 12, 22, 14, 26, 0.25f, 52},
              {199, 18, 34, 20, 38, 0.0f, 53}};
  for (const Row& row : rows) {
    int x = -10 + int(hash01(row.seed, 0, 1) * 10);
    int i = 0;
    while (x < c.width()) {
      const int w = row.min_w + int(hash01(row.seed, i, 2) * (row.max_w - row.min_w));
      const int h = row.min_h + int(hash01(row.seed, i, 3) * (row.max_h - row.min_h));
      const bool red = hash01(row.seed, i, 4) < 0.55f;
      // A cypress between some houses.
      if (hash01(row.seed, i, 5) < 0.18f) {
        const float tx = x + 2;
        const float th = h * 1.4f;
        c.fill_ellipse(tx, row.base - th / 2, 3.2f, th / 2,
                       green(s, greens, mix(rgb(20, 80, 30), rgb(90, 130, 110), row.haze)));
        x += 6;
      }
      house(s, x, row.base, w, h, red, row.haze, row.seed * 100 + i);
      x += w + std::max(2, w / 5) + int(hash01(row.seed, i, 6) * 4);
      ++i;
    }
    // Olive trees in the gaps of the middle row.
    if (row.seed == 52) {
      for (int t = 0; t < 16; ++t) {
        const float tx = hash01(t, 9, 61) * c.width();
        const float ty = row.base - 2;
        c.fill_ellipse(tx, ty - 4, 7, 5, green(s, greens, rgb(60, 140, 60)));
        c.fill_ellipse(tx - 2, ty - 6, 4, 3, green(s, greens, rgb(120, 200, 90)));
      }
    }
  }
}

}  // namespace

Canvas paint_athens(const img::PaletteRgb& palette) {
  Scenery s(palette, {0, 5, 7, 8, 9, 10, 11, 12, 14, 15});
  Ditherer foliage(palette, {0, 5, 8, 10, 11});
  sky(s);
  mountains(s, foliage);
  rock(s, foliage);
  erechtheion(s);
  parthenon(s);
  town(s, foliage);
  return s.canvas();
}

}  // namespace velota::art
