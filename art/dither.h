// Colours dithered into a 16-colour palette: a target colour becomes two
// palette attributes mixed in a 4x4 ordered pattern, the pair and the share
// chosen so that the mix is close and the pattern no harsher than needed.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "art/colour.h"
#include "tools/img/scene_palette.h"

namespace velota::art {

// 0..15, the order in which the 16 cells of a 4x4 tile turn to the second colour.
int bayer4(int x, int y);

// Of attributes a and b, b in `level` of every 16 pixels (0..16).
inline std::uint8_t tone(std::uint8_t a, std::uint8_t b, int level, int x, int y) {
  return bayer4(x, y) < level ? b : a;
}

class Ditherer {
 public:
  // Only `allowed` attributes are used; `harshness` weighs how much a pair's
  // own contrast counts against it.
  Ditherer(const img::PaletteRgb& palette, std::initializer_list<int> allowed,
           float harshness = 0.1f);
  Ditherer(const img::PaletteRgb& palette, const std::vector<int>& allowed, float harshness = 0.1f);

  std::uint8_t at(Colour c, int x, int y);
  // The mix chosen for a colour, for ramps drawn by hand.
  struct Mix {
    std::uint8_t a, b;
    int level;
  };
  Mix mix_for(Colour c);

 private:
  void build(const img::PaletteRgb& palette, const std::vector<int>& allowed, float harshness);

  struct Candidate {
    Colour shown;
    float penalty;
    Mix mix;
  };
  std::vector<Candidate> candidates_;
  std::unordered_map<std::uint32_t, Mix> cache_;
};

}  // namespace velota::art
