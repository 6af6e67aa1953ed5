// Deterministic noise for ridges, rock and foliage: the same picture at
// every build.
#pragma once

#include <cmath>
#include <cstdint>

namespace velota::art {

// The casts to unsigned let negative coordinates wrap instead of overflowing. Dividing the low 24
// bits by 2^24 is exact in a float, so the result can reach 0 but not 1.
inline float hash01(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / float(0x1000000);
}

inline float value_noise(float x, float y, int seed) {
  // Floor, not a plain cast, keeps cells continuous below zero: x = -0.25 gives cell -1 and
  // fraction 0.75.
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - xi, fy = y - yi;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = hash01(xi, yi, seed), b = hash01(xi + 1, yi, seed);
  const float c = hash01(xi, yi + 1, seed), d = hash01(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Sum of octaves, about 0..1.
inline float fbm(float x, float y, int seed, int octaves = 4) {
  float sum = 0, amplitude = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * value_noise(x, y, seed + 17 * o);
    total += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    amplitude *= 0.5f;
  }
  // Four octaves weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375; dividing by that total keeps the
  // range whatever the count, which must be at least 1.
  return sum / total;
}

}  // namespace velota::art
