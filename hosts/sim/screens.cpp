/*
 * Turns a copied monitor picture into bytes, either as 24-bit colour or as a palette PNG.
 * write_screen takes its colours from palette_bytes and does not go through rgb_pixels, so a
 * change to how one treats an index past the palette has to be made in the other too. Nothing is
 * kept between calls.
 */
#include "hosts/sim/screens.h"

#include <algorithm>
#include <cstdio>

#include "hosts/common/coloured_picture.h"
#include "lib/png/png_io.h"

namespace velota::sim {

std::vector<std::uint8_t> rgb_pixels(const ShownPicture& picture) {
  ColouredPicture coloured;
  coloured.take(Picture{picture.width, picture.height, picture.pixels, picture.palette},
                lookup_of(picture.palette, [](const Rgb& c) {
                  return static_cast<std::uint32_t>(c.r) << 16 |
                         static_cast<std::uint32_t>(c.g) << 8 | c.b;
                }));
  std::vector<std::uint8_t> rgb;
  rgb.reserve(coloured.colours().size() * 3);
  for (const std::uint32_t colour : coloured.colours()) {
    // Takes apart the value the lookup above packed, so both must agree on red in bits 16 to 23,
    // green in 8 to 15 and blue in 0 to 7.
    rgb.push_back(static_cast<std::uint8_t>(colour >> 16));
    rgb.push_back(static_cast<std::uint8_t>(colour >> 8));
    rgb.push_back(static_cast<std::uint8_t>(colour));
  }
  return rgb;
}

std::vector<std::uint8_t> palette_bytes(const ShownPicture& picture) {
  std::size_t entries = picture.palette.size();
  for (const std::uint8_t index : picture.pixels)
    entries = std::max<std::size_t>(entries, index + 1u);
  // Zero-filled, so added entries are black. With 16 colours and a pixel of 20, entries is 21 and
  // this makes 63 bytes, the last 15 zero. An empty palette with no pixels still gives one entry.
  std::vector<std::uint8_t> bytes(3 *
                                  std::min<std::size_t>(std::max<std::size_t>(entries, 1), 256));
  for (std::size_t i = 0; i < picture.palette.size() && 3 * i < bytes.size(); ++i) {
    bytes[3 * i] = picture.palette[i].r;
    bytes[3 * i + 1] = picture.palette[i].g;
    bytes[3 * i + 2] = picture.palette[i].b;
  }
  return bytes;
}

bool write_screen(const std::filesystem::path& path, const ShownPicture& picture,
                  std::string* error) {
  if (picture.width <= 0 || picture.height <= 0) {
    if (error) *error = "no graphics picture for " + path.string();
    return false;
  }
  // Palette PNGs: the monitor's picture is colour indices already, and
  // writing them is several times faster than 24-bit colour, same pixels.
  return write_png_indexed(path, picture.width, picture.height, picture.pixels,
                           palette_bytes(picture), error);
}

std::string screen_file_name(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

}  // namespace velota::sim
