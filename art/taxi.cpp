// The yellow cab, driving left: a boxy sedan with the checker band, the
// roof sign and chrome bumpers; burning, the same car scorched, flames out
// of its windows and bonnet. The car sits at the bottom of its picture, so
// the flames have room above it and its tyres touch the road at y 249.
#include <cmath>

#include "art/artwork.h"
#include "art/figures.h"
#include "art/noise.h"

namespace velota::art {

namespace {

constexpr int kWidth = 138, kHeight = 60;
constexpr int kSill = 50, kBelt = 34, kRoof = 20;
constexpr float kFrontWheel = 29, kRearWheel = 108, kWheelY = 50.5f, kWheelR = 12;

class CarPainter {
 public:
  CarPainter(Canvas& c, bool burnt) : c_(c), d_(figure_ditherer()), burnt_(burnt) {}

  Paint colour(Colour col) {
    if (burnt_) col = mix(col, rgb(60, 50, 40), 0.6f);
    const Ditherer::Mix m = d_.mix_for(col);
    return [m](int x, int y) { return tone(m.a, m.b, m.level, x, y); };
  }

  void paint() {
    // Lower body: a long box, rounded at the nose and the tail.
    const Point body[] = {{3, 38},      {8, kBelt - 1}, {36, kBelt - 2}, {112, kBelt - 2},
                          {133, kBelt}, {136, 40},      {136, 47},       {132, kSill},
                          {4, kSill},   {2, 46}};
    c_.fill_polygon(body, [this](int x, int y) {
      // Yellow, lighter along the top of the flank, darker towards the sill.
      const float t = (y - kBelt) / float(kSill - kBelt);
      return colour(mix(rgb(230, 220, 70), rgb(150, 140, 0), t * t))(x, y);
    });
    // The cabin: windscreen raked back, a tall upright glasshouse.
    const Point cabin[] = {{30, kBelt - 1}, {44, kRoof}, {104, kRoof}, {114, kBelt - 1}};
    c_.fill_polygon(cabin, colour(rgb(210, 200, 40)));
    const Point front_glass[] = {
        {35, kBelt - 2}, {46, kRoof + 2}, {68, kRoof + 2}, {68, kBelt - 2}};
    const Point rear_glass[] = {
        {72, kBelt - 2}, {72, kRoof + 2}, {101, kRoof + 2}, {109, kBelt - 2}};
    const Paint glass = glass_paint();
    c_.fill_polygon(front_glass, glass);
    c_.fill_polygon(rear_glass, glass);
    // Roof gutter and the sign.
    c_.fill_rect(43, kRoof - 1, 105, kRoof, colour(rgb(255, 250, 150)));
    c_.fill_rect(62, kRoof - 7, 84, kRoof - 2, colour(rgb(250, 250, 250)));
    c_.fill_rect(62, kRoof - 2, 84, kRoof - 2, solid(8));
    letters(65, kRoof - 6);
    // The checker band along the waist.
    for (int x = 8; x < 130; x += 3) {
      for (int row = 0; row < 2; ++row) {
        const bool dark = ((x / 3) + row) % 2 == 0;
        c_.fill_rect(x, kBelt + 2 + row * 2, x + 2, kBelt + 3 + row * 2,
                     solid(dark     ? 0
                           : burnt_ ? 8
                                    : 15));
      }
    }
    // Doors, handles, the fuel cap.
    for (int x : {38, 70, 104}) c_.line(x, kBelt, x, kSill - 2, solid(8));
    c_.fill_rect(58, kBelt + 8, 62, kBelt + 8, solid(7));
    c_.fill_rect(92, kBelt + 8, 96, kBelt + 8, solid(7));
    // Bumpers, headlamp and tail lamp.
    c_.fill_rect(0, kSill - 8, 9, kSill - 4, colour(rgb(220, 220, 220)));
    c_.fill_rect(0, kSill - 5, 9, kSill - 4, solid(8));
    c_.fill_rect(130, kSill - 8, 137, kSill - 4, colour(rgb(220, 220, 220)));
    c_.fill_rect(130, kSill - 5, 137, kSill - 4, solid(8));
    c_.fill_rect(2, 37, 6, 40, solid(burnt_ ? 8 : 15));
    c_.fill_rect(133, 37, 136, 40, solid(9));
    // Arches, tyres and hubcaps.
    for (float cx : {kFrontWheel, kRearWheel}) {
      c_.fill_ellipse(cx, kWheelY - 1, kWheelR + 2, (kWheelR + 2) / kPixelAspect, solid(0));
      c_.fill_ellipse(cx, kWheelY, kWheelR, kWheelR / kPixelAspect, solid(burnt_ ? 0 : 8));
      c_.fill_ellipse(cx, kWheelY, kWheelR - 3, (kWheelR - 3) / kPixelAspect, solid(0));
      c_.fill_ellipse(cx, kWheelY, 5.5f, 5.5f / kPixelAspect, colour(rgb(200, 200, 200)));
      c_.fill_ellipse(cx - 1, kWheelY - 0.5f, 2, 1.5f, solid(burnt_ ? 8 : 15));
    }
    c_.outline(0);
    // A driver's head behind the windscreen.
    if (!burnt_) {
      c_.fill_ellipse(56, kRoof + 8, 4.5f, 3.5f, solid(0));
      c_.fill_rect(53, kRoof + 11, 59, kBelt - 2, solid(0));
    }
  }

  Paint glass_paint() {
    if (burnt_) return [](int x, int y) { return std::uint8_t((x + y) % 7 == 0 ? 8 : 0); };
    return [this](int x, int y) {
      // Sky reflected in the glass: a bright streak running down and back.
      const float streak = std::abs((x - 2 * (y - kRoof)) % 24 - 6);
      return colour(streak < 3 ? rgb(170, 200, 255) : rgb(40, 70, 190))(x, y);
    };
  }

  void letters(int x, int y) {
    // "TAXI" in a 3x4 pixel alphabet.
    static const char* kGlyphs[4][4] = {{"###", ".#.", ".#.", ".#."},
                                        {".#.", "#.#", "###", "#.#"},
                                        {"#.#", ".#.", ".#.", "#.#"},
                                        {"###", ".#.", ".#.", "###"}};
    for (int g = 0; g < 4; ++g)
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
          if (kGlyphs[g][row][col] == '#') c_.set(x + g * 5 + col, y + row, burnt_ ? 8 : 0);
  }

 private:
  Canvas& c_;
  Ditherer d_;
  bool burnt_;
};

// Flames: tongues rising from the sources, white at the root, through
// yellow to red at the tips; a ragged edge from noise.
void flames(Canvas& c) {
  Ditherer d = figure_ditherer();
  struct Source {
    float x, y, width, height;
  };
  const Source sources[] = {
      {54, 38, 52, 40}, {90, 38, 48, 38}, {18, 42, 32, 30}, {122, 42, 24, 24}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      float heat = 0;
      for (const Source& s : sources) {
        const float dx = (x - s.x) / (s.width / 2);
        const float up = (s.y - y) / s.height;  // 0 at the root, 1 at the top
        if (up < -0.15f || up > 1.05f) continue;
        // Tongues: the flame splits into licks that sway with height.
        const float flicker = fbm(x / 4.0f, y / 6.0f, 191) - 0.5f;
        const float licks = 0.6f + 0.4f * std::cos((x - s.x) / 3.2f + up * 4 + flicker * 3);
        const float half = (1 - up) * (0.7f + 0.6f * flicker) * (up > 0.3f ? licks : 1.0f);
        const float h = (1 - std::abs(dx) / std::max(half, 0.01f)) * (1.1f - up);
        heat = std::max(heat, h);
      }
      if (heat <= 0.05f) continue;
      Colour col = heat > 0.75f   ? rgb(255, 255, 230)
                   : heat > 0.5f  ? rgb(240, 220, 60)
                   : heat > 0.25f ? rgb(220, 90, 20)
                                  : rgb(170, 0, 0);
      c.set(x, y, d.at(col, x, y));
    }
  }
}

}  // namespace

Canvas paint_taxi(bool burning) {
  Canvas c(kWidth, kHeight, kClear);
  CarPainter(c, burning).paint();
  if (burning) {
    flames(c);
    // Smoke curling from the tips of the flames.
    for (int i = 0; i < 40; ++i) {
      const float x = 30 + hash01(i, 1, 193) * 90, y = 2 + hash01(i, 2, 193) * 8;
      if (c.get(int(x), int(y)) == kClear) c.fill_ellipse(x, y, 3, 2, solid(8));
    }
  }
  return c;
}

}  // namespace velota::art
