/*
 * Paints every picture of the game and encodes it into the named files the game opens, all held in
 * memory for the caller to write out. Most pictures go from a canvas to image words, are padded to
 * a fixed count and become text. The closing picture takes another path: its frame is stored as
 * raw bytes and its colours as a file of their own.
 */
#include "art/artwork.h"

#include "tools/img/data_file.h"
#include "tools/img/outro_file.h"

namespace velota::art {

namespace {

// The game reads a fixed number of values from each file, whatever the
// picture's size: the words behind the picture are there, as zeros.
std::string text_of(ImageBuffer words, int count = 2601) {
  // Only ever lengthens: a picture that needs more than count words keeps them all.
  if (int(words.size()) < count) words.resize(std::size_t(count), 0);
  return img::data_file_text(words);
}

std::string background_file(const Canvas& c, int count = 2601) {
  const img::AttributePicture p = c.picture(0);
  return text_of(encode_image(p.width, p.height, p.attributes), count);
}

// The two pedestrian pictures are drawn over one mask: it is their joint
// outline, and where one picture has nothing of its own it shows black.
void add_pedestrian(std::vector<DataFile>& files) {
  const Canvas standing = paint_pedestrian(false);
  const Canvas walking = paint_pedestrian(true);
  const int w = standing.width(), h = standing.height();
  // Sizes come from the standing figure alone, so both paintings must have the same width and
  // height.
  std::vector<std::uint8_t> mask(std::size_t(w) * h), a(mask.size()), b(mask.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint8_t sa = standing.get(x, y), sb = walking.get(x, y);
      // The mask is 15 only where both figures are clear. A pixel clear in standing but 4 in
      // walking gives mask 0, a 0 and b 4.
      mask[i] = sa == kClear && sb == kClear ? 15 : 0;
      a[i] = sa == kClear ? 0 : sa;
      b[i] = sb == kClear ? 0 : sb;
    }
  }
  files.push_back({"spri", text_of(encode_image(w, h, a))});
  files.push_back({"spri2", text_of(encode_image(w, h, b))});
  files.push_back({"mask", text_of(encode_image(w, h, mask))});
}

// Sprite and mask come from one canvas, so their outlines always agree; both are padded to the
// same count.
void add_sprite(std::vector<DataFile>& files, const Canvas& c, const char* sprite, const char* mask,
                int count = 2601) {
  const img::SpriteAndMask s = c.sprite();
  files.push_back({sprite, text_of(s.sprite, count)});
  files.push_back({mask, text_of(s.mask, count)});
}

}  // namespace

std::vector<DataFile> game_data_files() {
  std::vector<DataFile> files;
  add_pedestrian(files);
  add_sprite(files, paint_taxi(false), "taxi2", "taxim2");
  add_sprite(files, paint_taxi(true), "burn2", "burnm");
  // The fire bomb's two files are padded to 601 values, not the usual 2601.
  add_sprite(files, paint_fire_bomb(), "mol2", "molm2", 601);
  files.push_back({"roa2", background_file(paint_road_tile(1))});
  files.push_back({"roa", background_file(paint_road_tile(2))});
  files.push_back({"road", background_file(paint_road_tile(3))});
  // Each background is painted with the palette of its own scene, 1 to 4, so the number here must
  // match the picture. These files are padded to 32002 values.
  files.push_back(
      {"acropo", background_file(paint_athens(img::palette_rgb(img::scene_palette(1))), 32002)});
  files.push_back(
      {"egypt", background_file(paint_egypt(img::palette_rgb(img::scene_palette(2))), 32002)});
  files.push_back(
      {"YORK", background_file(paint_new_york(img::palette_rgb(img::scene_palette(3))), 32002)});
  files.push_back(
      {"tropic", background_file(paint_tropic(img::palette_rgb(img::scene_palette(4))), 32002)});
  // Painted once for both files below, because the frame's colour indices mean something only with
  // this colour table.
  const ClosingPicture closing = paint_closing_picture();
  const std::vector<std::uint8_t> image = img::memory_image_bytes(closing.frame);
  files.push_back({"outro.bas", std::string(image.begin(), image.end())});
  files.push_back({"pal", img::colour_file_text(closing.colours)});
  return files;
}

}  // namespace velota::art
