// What the four backgrounds share: a canvas of the background's size with
// the ditherer of its scene, paints that turn colours and gradients into
// dithered attributes, and a few landscape pieces.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "art/canvas.h"
#include "art/colour.h"
#include "art/dither.h"

namespace velota::art {

inline constexpr int kBackgroundWidth = 639;
inline constexpr int kBackgroundHeight = 200;

using ColourField = std::function<Colour(int x, int y)>;

class Scenery {
 public:
  Scenery(const img::PaletteRgb& palette, std::initializer_list<int> allowed);

  Canvas& canvas() { return canvas_; }
  Ditherer& ditherer() { return ditherer_; }
  // A flat colour, dithered.
  Paint colour(Colour c);
  // A colour that varies over the picture, dithered.
  Paint field(ColourField f);
  // A dithered colour drawn from an own set of attributes (for an area that
  // must keep to colours the rest does not use).
  Paint colour_from(Ditherer& own, Colour c);

  // The colour at t of a gradient through the given stops (t 0..1, rising).
  struct Stop {
    float t;
    Colour c;
  };
  static Colour gradient(const std::vector<Stop>& stops, float t);

  // A soft cloud: overlapping ellipses lit from above.
  void cloud(float cx, float cy, float width, float height, Colour light, Colour shade, int seed);

 private:
  Canvas canvas_;
  Ditherer ditherer_;
};

// Height of a ridge line at x: base + amplitude * noise.
float ridge(float x, float base, float amplitude, float wavelength, int seed);

}  // namespace velota::art
