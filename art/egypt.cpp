// Scene 2: Giza in the afternoon sun. The three pyramids stand on the
// desert to the right, the Sphinx lies in front of them, palms mark the
// Nile's edge on the left. Attribute 4 is left out: after a restart from
// scene 3 or 4 it no longer shows red.
#include <cmath>

#include "art/artwork.h"
#include "art/noise.h"
#include "art/scenery.h"

namespace velota::art {

namespace {

constexpr Colour kSand = rgb(235, 190, 110);
constexpr Colour kSandShade = rgb(170, 110, 40);

Colour sky_at(int, int y) {
  return Scenery::gradient({{0, rgb(0, 0, 190)},
                            {0.35f, rgb(20, 40, 240)},
                            {0.72f, rgb(120, 140, 255)},
                            {0.9f, rgb(220, 220, 240)},
                            {1, rgb(255, 225, 160)}},
                           y / 135.0f);
}

// The sky and the stone each keep to their own attributes: blues and white
// above (`blues`), warm colours below (`warm`), each painter given the one
// it needs.
Paint warm_field(Ditherer& warm, ColourField f) {
  return [&warm, f = std::move(f)](int x, int y) { return warm.at(f(x, y), x, y); };
}
Paint warm_colour(Ditherer& warm, Colour c) {
  const Ditherer::Mix m = warm.mix_for(c);
  return [m](int x, int y) { return tone(m.a, m.b, m.level, x, y); };
}

void sky(Scenery& s, Ditherer& blues) {
  Canvas& c = s.canvas();
  c.fill_rect(0, 0, c.width() - 1, 140,
              [&blues](int x, int y) { return blues.at(sky_at(x, y), x, y); });
  // The sun, high and white-hot, with a warm rim.
  c.fill_ellipse(92, 30, 12 * kPixelAspect, 12, s.colour(rgb(255, 210, 90)));
  c.fill_ellipse(92, 30, 10 * kPixelAspect, 10, s.colour(rgb(255, 255, 230)));
  s.cloud(250, 20, 80, 8, rgb(250, 250, 250), rgb(180, 180, 230), 4);
}

// A pyramid seen from the south-east: apex, and the three base corners
// left, front and right; the left face in the sun.
void pyramid(Scenery& s, Ditherer& warm, float apex_x, float apex_y, float left_x, float front_x,
             float right_x, float base_y, float front_y, int seed) {
  Canvas& c = s.canvas();
  const Point lit[] = {{apex_x, apex_y}, {left_x, base_y}, {front_x, front_y}};
  const Point shade[] = {{apex_x, apex_y}, {front_x, front_y}, {right_x, base_y}};
  const float height = front_y - apex_y;
  c.fill_polygon(lit, warm_field(warm, [=](int x, int y) {
                   // Courses of stone show as faint lines; the face darkens towards its foot.
                   const float v = (y - apex_y) / height;
                   const bool course = (int(y - apex_y) % 4 == 0) && hash01(x / 6, y, seed) < 0.6f;
                   Colour stone = mix(rgb(250, 215, 140), rgb(225, 170, 90), v);
                   if (course) stone = scale(stone, 0.82f);
                   return stone;
                 }));
  c.fill_polygon(shade, warm_field(warm, [=](int x, int y) {
                   const float v = (y - apex_y) / height;
                   const bool course =
                       (int(y - apex_y) % 4 == 0) && hash01(x / 6, y, seed + 1) < 0.6f;
                   Colour stone = mix(rgb(180, 100, 20), rgb(150, 75, 10), v);
                   if (course) stone = scale(stone, 0.8f);
                   return stone;
                 }));
}

void desert(Scenery& s, Ditherer& warm) {
  Canvas& c = s.canvas();
  // Far dunes, pale with haze, then the plateau the pyramids stand on.
  for (int x = 0; x < c.width(); ++x) {
    const int far = int(ridge(x, 132, 4, 90, 61));
    for (int y = far; y < c.height(); ++y) {
      const float depth = clamp01((y - far) / 68.0f);
      const float ripple = fbm(x / 18.0f, y / 2.2f, 62);
      Colour sand = mix(rgb(240, 205, 150), kSand, depth);
      sand = mix(sand, kSandShade, 0.35f * smoothstep(0.55f, 0.8f, ripple) * depth);
      c.set(x, y, warm.at(sand, x, y));
    }
  }
  // Dunes in front, lit on their left flanks.
  for (int i = 0; i < 5; ++i) {
    const float cx = 40 + i * 150 + 40 * hash01(i, 1, 63);
    const float w = 120 + 60 * hash01(i, 2, 63);
    const float h = 10 + 8 * hash01(i, 3, 63);
    const float base = 199;
    for (int x = int(cx - w); x < int(cx + w); ++x) {
      const float d = (x - cx) / w;
      const float top = base - 18 - h * (1 - d * d);
      for (int y = int(top); y <= base; ++y) {
        // Lit on the left flank, a little darker past the crest.
        const float light = d < 0 ? 1.0f : 0.9f;
        c.set(x, y, warm.at(scale(rgb(250, 215, 150), light), x, y));
      }
    }
  }
}

void sphinx(Scenery& s, Ditherer& warm) {
  Canvas& c = s.canvas();
  const Paint stone = warm_field(warm, [](int x, int y) {
    const float n = fbm(x / 3.0f, y / 2.0f, 71);
    return scale(rgb(235, 180, 100), 0.85f + 0.3f * n);
  });
  const Paint shade = warm_colour(warm, rgb(170, 95, 20));
  const Paint deep = warm_colour(warm, rgb(110, 55, 10));
  const Paint dark = s.colour(rgb(40, 20, 10));
  // The enclosure it lies in: a pit with a shaded back wall.
  c.fill_rect(80, 150, 330, 166, warm_colour(warm, rgb(175, 110, 40)));
  c.fill_rect(80, 150, 330, 151, deep);
  // Body: haunch on the right, back sloping down to the shoulders.
  const Point body[] = {{112, 166}, {116, 136}, {170, 124}, {280, 121},
                        {308, 127}, {320, 142}, {322, 166}};
  c.fill_polygon(body, stone);
  // Shadow on the flank and the belly.
  const Point flank[] = {{130, 166}, {150, 152}, {300, 148}, {322, 166}};
  c.fill_polygon(flank, shade);
  const Point haunch[] = {{290, 150}, {304, 133}, {318, 140}, {322, 166}, {300, 166}};
  c.fill_polygon(haunch, shade);
  // Forepaws stretched out to the left.
  const Point paws[] = {{70, 166}, {72, 157}, {140, 155}, {140, 166}};
  c.fill_polygon(paws, stone);
  c.fill_rect(70, 163, 140, 166, shade);
  c.line(72, 160, 100, 160, deep);
  // Head with the headdress: the wide lappets fall to the shoulders.
  const Point headdress[] = {{118, 142}, {122, 104}, {138, 92}, {158, 96}, {168, 112}, {170, 144}};
  c.fill_polygon(headdress, stone);
  for (int y = 104; y < 143; y += 4) c.line(140, y, 169, y + 1, shade);
  const Point lappet[] = {{152, 112}, {168, 112}, {170, 144}, {156, 144}};
  c.fill_polygon(lappet, shade);
  // Face, turned to the viewer's left, half in shade.
  const Point face[] = {{116, 104}, {136, 100}, {140, 132}, {126, 136}, {114, 126}};
  c.fill_polygon(face, warm_colour(warm, rgb(225, 160, 80)));
  const Point cheek[] = {{132, 104}, {136, 100}, {140, 132}, {132, 134}};
  c.fill_polygon(cheek, shade);
  c.fill_rect(119, 111, 124, 112, dark);  // eye
  c.fill_rect(119, 109, 125, 109, deep);  // brow
  c.fill_rect(112, 116, 115, 122, deep);  // the broken nose
  c.fill_rect(118, 127, 126, 127, dark);  // mouth
  c.fill_rect(122, 132, 128, 142, deep);  // beard's stump
  // Back line, lit.
  c.line(170, 124, 280, 121, warm_colour(warm, rgb(255, 225, 150)));
}

void palms(Scenery& s) {
  Canvas& c = s.canvas();
  const Paint trunk = s.colour(rgb(130, 80, 30));
  const Paint trunk_dark = s.colour(rgb(80, 45, 15));
  struct Palm {
    float x, base, height, lean;
  };
  const Palm trees[] = {{20, 170, 70, 6}, {48, 174, 58, -5}, {72, 168, 48, 4}, {610, 176, 62, -6}};
  for (const Palm& p : trees) {
    const Point top = {p.x + p.lean, p.base - p.height};
    c.limb({p.x, p.base}, top, 5, 3, trunk);
    for (int y = int(top.y); y < int(p.base); y += 4)
      c.line(int(p.x + p.lean * (p.base - y) / p.height) - 2, y,
             int(p.x + p.lean * (p.base - y) / p.height) + 2, y + 1, trunk_dark);
    // Fronds: drooping arcs of green.
    for (int f = 0; f < 11; ++f) {
      const float angle = -3.0f + f * 0.31f + (f > 5 ? 0.6f : 0.0f);
      const float len = 22 + 5 * hash01(f, int(p.x), 81);
      Point last = top;
      for (int k = 1; k <= 6; ++k) {
        const float u = k / 6.0f;
        const Point next = {top.x + std::cos(angle) * len * u,
                            top.y + std::sin(angle) * len * u / kPixelAspect + 9 * u * u};
        c.limb(last, next, 5.0f * (1 - u) + 1.5f, 5.0f * (1 - u) + 1,
               s.colour(f % 2 ? rgb(40, 150, 40) : rgb(80, 200, 60)));
        last = next;
      }
    }
    c.fill_ellipse(top.x, top.y + 2, 4, 3, s.colour(rgb(120, 60, 10)));
  }
  // Reeds and a strip of green field at the river.
  for (int x = 0; x < 110; ++x) {
    const int h = 4 + int(4 * fbm(x / 3.0f, 9, 82));
    c.fill_rect(x, 172 - h, x, 176, s.colour(x % 3 ? rgb(60, 160, 50) : rgb(120, 200, 80)));
  }
}

void camels(Scenery& s) {
  Canvas& c = s.canvas();
  // A small caravan on the far dune, dark against the sand.
  const Paint dark = s.colour(rgb(110, 60, 20));
  for (int k = 0; k < 3; ++k) {
    const int x = 420 + k * 22, y = 170;
    c.fill_ellipse(x, y - 5, 6, 2.5f, dark);           // body
    c.fill_rect(x - 3, y - 7, x + 1, y - 6, dark);     // hump
    c.line(x + 5, y - 5, x + 8, y - 10, dark);         // neck
    c.fill_rect(x + 8, y - 11, x + 10, y - 10, dark);  // head
    for (int l : {-4, -2, 2, 4}) c.line(x + l, y - 3, x + l, y, dark);
    if (k == 0) c.fill_rect(x - 2, y - 11, x - 1, y - 8, s.colour(rgb(255, 255, 255)));  // rider
  }
}

}  // namespace

Canvas paint_egypt(const img::PaletteRgb& palette) {
  Scenery s(palette, {0, 3, 5, 7, 8, 9, 10, 11, 12, 14, 15});
  Ditherer blues(palette, {12, 14, 15, 3});
  Ditherer stone(palette, {0, 3, 8, 9, 11, 15});
  sky(s, blues);
  desert(s, stone);
  // Mycerinus, Chephren, Cheops from the back to the front.
  pyramid(s, stone, 596, 88, 560, 606, 630, 132, 138, 91);
  pyramid(s, stone, 500, 42, 410, 520, 585, 132, 142, 92);
  pyramid(s, stone, 366, 30, 240, 392, 470, 138, 152, 93);
  camels(s);
  sphinx(s, stone);
  palms(s);
  return s.canvas();
}

}  // namespace velota::art
