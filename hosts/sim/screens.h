// The monitor's picture as a PNG file, at the mode's own resolution and in
// the colours of the palette in force.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/sim/sim_machine.h"

namespace velota::sim {

// 3 bytes a pixel, rows top to bottom; a colour index past the palette shows black.
std::vector<std::uint8_t> rgb_pixels(const ShownPicture& picture);

// The palette as red, green, blue bytes, grown with black entries to cover
// every index in the picture (at most 256).
std::vector<std::uint8_t> palette_bytes(const ShownPicture& picture);

// A palette PNG of the picture; its colours are those of rgb_pixels.
// False with `error` set when the file cannot be written or the picture is
// empty (the text mode).
bool write_screen(const std::filesystem::path& path, const ShownPicture& picture,
                  std::string* error = nullptr);

// "frame-000042.png"
std::string screen_file_name(int frame);

}  // namespace velota::sim
