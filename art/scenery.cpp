/*
 * Turns colours into paints, functions that give an attribute for each pixel, and shapes clouds
 * and ridge lines from noise. A flat colour is resolved to its mix once, when the paint is made,
 * while a varying field asks the ditherer again at each pixel. Clouds go straight onto the canvas;
 * gradients and ridges only compute values.
 */
#include "art/scenery.h"

#include <cmath>
#include <memory>

#include "art/noise.h"

namespace velota::art {

Scenery::Scenery(const img::PaletteRgb& palette, std::initializer_list<int> allowed)
    : canvas_(kBackgroundWidth, kBackgroundHeight, 0), ditherer_(palette, allowed) {}

Paint Scenery::colour(Colour c) {
  const Ditherer::Mix m = ditherer_.mix_for(c);
  return [m](int x, int y) { return tone(m.a, m.b, m.level, x, y); };
}

Paint Scenery::field(ColourField f) {
  // The paint keeps a pointer to this Scenery, so it must not outlive it.
  return [this, f = std::move(f)](int x, int y) { return ditherer_.at(f(x, y), x, y); };
}

Paint Scenery::colour_from(Ditherer& own, Colour c) {
  const Ditherer::Mix m = own.mix_for(c);
  return [m](int x, int y) { return tone(m.a, m.b, m.level, x, y); };
}

Colour Scenery::gradient(const std::vector<Stop>& stops, float t) {
  // Needs at least one stop; t outside the range takes the nearest end's colour. With stops at 0,
  // 0.6 and 1, t = 0.3 mixes the first two half and half.
  if (t <= stops.front().t) return stops.front().c;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].t) {
      const float u = (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t);
      return mix(stops[i - 1].c, stops[i].c, u);
    }
  }
  return stops.back().c;
}

void Scenery::cloud(float cx, float cy, float width, float height, Colour light, Colour shade,
                    int seed) {
  // Puffs along the cloud's length, taller in the middle; each pixel's
  // shade comes from how high it sits in its puff.
  const int puffs = std::max(3, int(width / 14));
  for (int i = 0; i < puffs; ++i) {
    const float u = (i + 0.5f) / puffs;
    const float bulge = std::sin(u * 3.14159f);
    const float px = cx - width / 2 + u * width + (hash01(i, 1, seed) - 0.5f) * 8;
    const float ry = height * (0.35f + 0.55f * bulge) * (0.8f + 0.4f * hash01(i, 2, seed));
    // Puts the bottom of each puff at cy + height / 2, so the cloud has a level base and an uneven
    // top.
    const float py = cy + height / 2 - ry;
    const float rx = ry * kPixelAspect * (1.1f + 0.5f * hash01(i, 3, seed));
    canvas_.fill_ellipse(px, py, rx, ry, [=, this](int x, int y) {
      const float v = clamp01((y - (py - ry)) / (2 * ry));
      const float bottom = smoothstep(0.45f, 1.0f, v);
      (void)x;
      return ditherer_.at(mix(light, shade, bottom), x, y);
    });
  }
}

float ridge(float x, float base, float amplitude, float wavelength, int seed) {
  // Noise of 0..1 becomes -1..1 here, so base 150 with amplitude 5 stays within 145 to 155.
  return base + amplitude * (fbm(x / wavelength, 0.5f, seed, 5) - 0.5f) * 2;
}

}  // namespace velota::art
