/*
 * Matches a target colour to two palette attributes and a level, then picks one of the two for
 * each pixel by a repeating 4x4 threshold pattern. The constructors list the possible mixes once;
 * a lookup searches that list and stores its answer in the cache, so even a lookup changes the
 * object.
 */
#include "art/dither.h"

#include <limits>

namespace velota::art {

namespace {

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Differences weighed roughly by how the eye sees them.
float distance2(Colour a, Colour b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 0.30f * dr * dr + 0.55f * dg * dg + 0.15f * db * db;
}

}  // namespace

// The masks repeat the tile and wrap negative coordinates too: x = -1 reads column 3.
int bayer4(int x, int y) { return kBayer[y & 3][x & 3]; }

Ditherer::Ditherer(const img::PaletteRgb& palette, std::initializer_list<int> allowed,
                   float harshness) {
  build(palette, std::vector<int>(allowed), harshness);
}

Ditherer::Ditherer(const img::PaletteRgb& palette, const std::vector<int>& allowed,
                   float harshness) {
  build(palette, allowed, harshness);
}

void Ditherer::build(const img::PaletteRgb& palette, const std::vector<int>& allowed,
                     float harshness) {
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    for (std::size_t j = i; j < allowed.size(); ++j) {
      const Colour a = from_rgb(palette[allowed[i]]);
      const Colour b = from_rgb(palette[allowed[j]]);
      const float contrast = distance2(a, b);
      // A pair of different attributes takes levels 1 to 15 and i == j adds the pure attribute, so
      // three allowed attributes give 3 + 3 * 15 = 48 candidates.
      const int top = i == j ? 0 : 16;
      for (int level = (i == j ? 0 : 1); level <= top; ++level) {
        if (i != j && level == 16) continue;  // that is b alone, found as its own pair
        const float t = level / 16.0f;
        const float share = t * (1 - t) * 4;  // 1 for an even checker
        candidates_.push_back({mix(a, b, t),
                               harshness * share * contrast,
                               {static_cast<std::uint8_t>(allowed[i]),
                                static_cast<std::uint8_t>(allowed[j]), level}});
      }
    }
  }
}

Ditherer::Mix Ditherer::mix_for(Colour c) {
  const auto q = [](float v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)) >> 2;
  };
  const std::uint32_t key = q(c.r) << 12 | q(c.g) << 6 | q(c.b);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // The search starts from the middle of the key's cell, not from c, so the cached mix does not
  // depend on which colour came first: reds 200 to 203 all give 50, centre 202.
  const Colour centre = {float((key >> 12) * 4 + 2), float(((key >> 6) & 63) * 4 + 2),
                         float((key & 63) * 4 + 2)};
  float best = std::numeric_limits<float>::max();
  Mix chosen{0, 0, 0};
  for (const Candidate& k : candidates_) {
    const float cost = distance2(centre, k.shown) + k.penalty;
    // A tie keeps the earlier candidate; with no candidates the result stays attribute 0.
    if (cost < best) {
      best = cost;
      chosen = k.mix;
    }
  }
  cache_.emplace(key, chosen);
  return chosen;
}

std::uint8_t Ditherer::at(Colour c, int x, int y) {
  const Mix m = mix_for(c);
  return tone(m.a, m.b, m.level, x, y);
}

}  // namespace velota::art
