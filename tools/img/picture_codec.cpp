/*
 * Turns RGBA pictures into palette attributes and encoded buffers, and turns buffers back into
 * attributes and RGB bytes. On the way in, to_sprite takes its pixels from to_attributes, which
 * asks nearest_attribute about each one, and then encodes sprite and mask separately. On the way
 * back, decode_buffer feeds to_rgb. check_fits and decode_buffer throw ToolError for sizes they
 * refuse.
 */
#include "tools/img/picture_codec.h"

#include <limits>

#include "tools/img/tool_error.h"

namespace velota::img {

namespace {

int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

std::uint8_t nearest_attribute(Rgb colour, const PaletteRgb& palette) {
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  bool best_constant = false;
  for (int a = 0; a < 16; ++a) {
    const int d = distance2(colour, palette[a]);
    const bool constant = attribute_is_constant(a);
    // A strictly smaller distance wins; on a tie a later attribute takes over only if it is
    // constant and the current best is not. In scene 1 attributes 5 and 6 both hold colour 8 and
    // neither is constant, so 6 does not displace 5.
    if (d < best_distance || (d == best_distance && constant && !best_constant)) {
      best = a;
      best_distance = d;
      best_constant = constant;
    }
  }
  return static_cast<std::uint8_t>(best);
}

AttributePicture to_attributes(const RgbaImage& image, const PaletteRgb& palette) {
  AttributePicture picture{image.width, image.height, {}};
  picture.attributes.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < picture.attributes.size(); ++i) {
    const std::uint8_t* p = &image.rgba[4 * i];
    picture.attributes[i] = nearest_attribute({p[0], p[1], p[2]}, palette);
  }
  return picture;
}

SpriteAndMask to_sprite(const RgbaImage& image, const PaletteRgb& palette) {
  AttributePicture sprite = to_attributes(image, palette);
  std::vector<std::uint8_t> mask(sprite.attributes.size());
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const bool opaque = image.rgba[4 * i + 3] >= 128;
    mask[i] = opaque ? 0 : 15;
    // Alpha 128 gives mask 0 and keeps the matched attribute; alpha 127 gives mask 15, and the
    // attribute matched from the hidden colour is cleared here.
    if (!opaque) sprite.attributes[i] = 0;
  }
  return {encode_image(sprite.width, sprite.height, sprite.attributes),
          encode_image(sprite.width, sprite.height, mask)};
}

void check_fits(int width, int height, int max_words, const std::string& what) {
  if (width < 1 || height < 1 || width > kScreenWidth || height > kScreenHeight) {
    throw ToolError("a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " does not fit on the 640x350 screen");
  }
  // The screen limits come first, so the word count is only worked out for sizes within 640x350.
  const int words = image_words(width, height);
  if (words > max_words) {
    throw ToolError("a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " takes " + std::to_string(words) + " words; " + what + " holds " +
                    std::to_string(max_words));
  }
}

AttributePicture decode_buffer(std::span<const std::int16_t> words) {
  if (words.size() < 2) throw ToolError("fewer than the two size words");
  const int w = words[0], h = words[1];
  if (w < 1 || h < 1) {
    throw ToolError("the size words " + std::to_string(w) + " x " + std::to_string(h) +
                    " are no picture");
  }
  // A buffer longer than its picture is accepted; only one that is too short is refused, before
  // decode_image reads it.
  if (static_cast<std::size_t>(image_words(w, h)) > words.size()) {
    throw ToolError("a picture of " + std::to_string(w) + "x" + std::to_string(h) + " needs " +
                    std::to_string(image_words(w, h)) + " words; only " +
                    std::to_string(words.size()) + " were read");
  }
  AttributePicture picture;
  picture.attributes = decode_image(words, picture.width, picture.height);
  return picture;
}

std::vector<std::uint8_t> to_rgb(const AttributePicture& picture, const PaletteRgb& palette) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.attributes.size() * 3);
  for (std::uint8_t a : picture.attributes) {
    // Masking keeps the index inside the 16 entries: 17 would read entry 1.
    const Rgb c = palette[a & 15];
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  return rgb;
}

}  // namespace velota::img
