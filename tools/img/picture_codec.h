// Pictures between PNG colours and the game's planar buffers: each pixel
// becomes the nearest attribute of a scene's palette; a sprite's
// transparency becomes its mask (0 where the sprite is opaque, 15
// elsewhere; the sprite itself 0 where transparent).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib/png/png_io.h"
#include "platform/image_buffer.h"
#include "tools/img/scene_palette.h"

namespace velota::img {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;

struct AttributePicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> attributes;  // one per pixel, rows top to bottom
};

// The attribute nearest in colour. Where several show the same colour, one
// whose colour never changes between scenes wins, then the lowest.
std::uint8_t nearest_attribute(Rgb colour, const PaletteRgb& palette);
AttributePicture to_attributes(const RgbaImage& image, const PaletteRgb& palette);

struct SpriteAndMask {
  ImageBuffer sprite;
  ImageBuffer mask;
};
// Pixels with alpha below half are transparent.
SpriteAndMask to_sprite(const RgbaImage& image, const PaletteRgb& palette);

// Throws ToolError unless a w x h picture lies on the screen and takes at
// most `max_words` words; `what` names the buffer in the message.
void check_fits(int width, int height, int max_words, const std::string& what);

// The picture of a buffer's first words; throws ToolError when the size
// words are unusable or ask for more words than there are.
AttributePicture decode_buffer(std::span<const std::int16_t> words);
std::vector<std::uint8_t> to_rgb(const AttributePicture& picture, const PaletteRgb& palette);

}  // namespace velota::img
