/*
 * Expands a picture of palette indices to 24-bit RGB, writes it as a PNG and names such files by
 * frame number.
 */
#include "app/sim/screens.h"

#include <cstdio>

#include "tools/png/png_io.h"

namespace velota::sim {

std::vector<std::uint8_t> rgb_pixels(const ShownPicture& picture) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const std::uint8_t index : picture.pixels) {
    // An index beyond the palette gets the default colour instead of reading past its end.
    const Rgb colour = index < picture.palette.size() ? picture.palette[index] : Rgb{};
    rgb.push_back(colour.r);
    rgb.push_back(colour.g);
    rgb.push_back(colour.b);
  }
  return rgb;
}

bool write_screen(const std::filesystem::path& path, const ShownPicture& picture,
                  std::string* error) {
  if (picture.width <= 0 || picture.height <= 0) {
    if (error) *error = "no graphics picture for " + path.string();
    return false;
  }
  return write_png_rgb(path, picture.width, picture.height, rgb_pixels(picture), error);
}

std::string screen_file_name(int frame) {
  char name[32];
  // Zero padding keeps names in frame order up to 999999: frame 42 gives "frame-000042.png".
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

}  // namespace velota::sim
