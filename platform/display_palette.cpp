// The colours of the two graphics modes: the EGA palette value's bit table
// and the default tables every mode change loads.
#include <array>

#include "platform/display.h"

namespace velota {

namespace {

constexpr std::array<ColourValue, 16> kDefaultPalette9 = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

// One ring of 24 hues between a low and a high level: starting from blue,
// one component at a time rises to the high level or falls to the low one
// in four steps (red up, blue down, green up, red down, blue up, green down).
// The steps round halves down, as the VGA's own table does.
constexpr void fill_ring(ColourTable& table, int first, int high, int low) {
  std::array<int, 5> level{};
  for (int i = 0; i < 5; ++i) {
    // (span + 1) / 4 is span / 4 with halves rounded down.
    const int span = (high - low) * i;
    level[i] = low + (span + 1) / 4;
  }
  struct Move {
    int component;  // 0 red, 1 green, 2 blue
    bool rising;
  };
  constexpr std::array<Move, 6> kMoves = {
      {{0, true}, {2, false}, {1, true}, {0, false}, {2, true}, {1, false}}};
  std::array<int, 3> colour = {level[0], level[0], level[4]};
  for (int hue = 0; hue < 24; ++hue) {
    table[first + hue] = {static_cast<std::uint8_t>(colour[0]),
                          static_cast<std::uint8_t>(colour[1]),
                          static_cast<std::uint8_t>(colour[2])};
    const Move move = kMoves[hue / 4];
    const int step = hue % 4 + 1;
    colour[move.component] = move.rising ? level[step] : level[4 - step];
  }
}

constexpr ColourTable make_default_colour_table() {
  ColourTable table{};
  for (int i = 0; i < 16; ++i) table[i] = colour_value_dac(kDefaultPalette9[i]);
  constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                   28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) table[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  // Three intensities, each at three saturations (the ring's low level).
  constexpr std::array<std::array<int, 2>, 9> kRings = {{
      {63, 0},
      {63, 31},
      {63, 45},
      {28, 0},
      {28, 14},
      {28, 20},
      {16, 0},
      {16, 8},
      {16, 11},
  }};
  for (int ring = 0; ring < 9; ++ring)
    fill_ring(table, 32 + 24 * ring, kRings[ring][0], kRings[ring][1]);
  // Entries 248..255 stay black.
  return table;
}

constexpr ColourTable kDefaultColourTable = make_default_colour_table();

}  // namespace

Rgb colour_value_rgb(ColourValue value) { return dac_rgb(colour_value_dac(value)); }

const std::array<ColourValue, 16>& default_palette9() { return kDefaultPalette9; }

const ColourTable& default_colour_table() { return kDefaultColourTable; }

}  // namespace velota
