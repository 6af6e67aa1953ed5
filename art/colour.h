// Colours as the painters think of them: real-valued red, green, blue on
// the 0..255 scale, mixed freely and matched to a palette only at the end.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/machine.h"

namespace velota::art {

struct Colour {
  float r = 0, g = 0, b = 0;
};

constexpr Colour rgb(float r, float g, float b) { return {r, g, b}; }

inline Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Colour add(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

inline float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline Colour from_rgb(Rgb c) { return {float(c.r), float(c.g), float(c.b)}; }

}  // namespace velota::art
