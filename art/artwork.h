// The game's pictures, painted from their sources here, and the data files
// they become.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/canvas.h"
#include "platform/display.h"
#include "tools/img/scene_palette.h"

namespace velota::art {

// The backgrounds, 639x200, each painted for its scene's palette.
Canvas paint_athens(const img::PaletteRgb& palette);
Canvas paint_egypt(const img::PaletteRgb& palette);
Canvas paint_new_york(const img::PaletteRgb& palette);
Canvas paint_tropic(const img::PaletteRgb& palette);

// The figures, in attributes that never change colour; clear pixels kClear.
Canvas paint_pedestrian(bool walking_right);
Canvas paint_taxi(bool burning);
Canvas paint_fire_bomb();
// 1: the road as roa2 shows it, 2: as roa does, 3: with the hazard.
Canvas paint_road_tile(int state);

struct ClosingPicture {
  std::vector<std::uint8_t> frame;  // 320x200 colour indices
  ColourTable colours;              // 6-bit components
};
ClosingPicture paint_closing_picture();

struct DataFile {
  std::string name;
  std::string bytes;
};
// Every file the game reads, named as it opens them.
std::vector<DataFile> game_data_files();

}  // namespace velota::art
