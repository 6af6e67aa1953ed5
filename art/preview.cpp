// velota-art-preview WHAT [OUT.png [ZOOM [AFTER [X Y W H]]]]: a quick look at
// one painted canvas while working on it (athens, egypt, york, tropic, spri,
// spri2, taxi, burn, mol, tile1..3, outro), enlarged ZOOM times and
// stretched to the monitor's shape, optionally cropped.
#include <cstdio>
#include <string>

#include "art/artwork.h"
#include "lib/png/png_io.h"
#include "tools/img/picture_codec.h"

using namespace velota;

namespace {

// The part of the canvas to show; all of it when w is 0.
struct Crop {
  int x = 0, y = 0, w = 0, h = 0;
};

// Cropping comes first, so the crop is given in canvas pixels and everything below works on the
// smaller canvas. Zoom 0 keeps the width and stretches only the height.
void save(const art::Canvas& full, const img::PaletteRgb& pal, const std::string& path, int zoom,
          const Crop& crop) {
  art::Canvas c = full;
  if (crop.w > 0) {
    c = art::Canvas(crop.w, crop.h, 0);
    for (int y = 0; y < crop.h; ++y)
      for (int x = 0; x < crop.w; ++x) c.set(x, y, full.get(crop.x + x, crop.y + y));
  }
  const img::AttributePicture p = c.picture(0);
  // With zoom 0, 200 rows become 200 * 480 / 350 = 274.
  const int h = zoom == 0 ? p.height * 480 / 350 : int(p.height * zoom * art::kPixelAspect);
  const int w = zoom == 0 ? p.width : p.width * zoom;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The inverse of the sizes above: each output pixel looks up its source. Of 274 output rows
      // the last, 273, maps back to 273 * 350 / 480 = 199, so the lookup stays inside the picture.
      const int sy = zoom == 0 ? y * 350 / 480 : int(y / (zoom * art::kPixelAspect));
      const int sx = zoom == 0 ? x : x / zoom;
      Rgb v = pal[p.attributes[sy * p.width + sx] & 15];
      // Clear pixels are recognised on the canvas, not by their attribute in the picture, and show
      // as magenta.
      if (c.get(sx, sy) == art::kClear) v = {255, 0, 255};
      rgb.insert(rgb.end(), {v.r, v.g, v.b});
    }
  write_png_rgb(path, w, h, rgb);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "athens";
  const std::string out = argc > 2 ? argv[2] : "preview.png";
  const int zoom = argc > 3 ? std::stoi(argv[3]) : 0;
  // Used by the athens and egypt previews only.
  const int from = argc > 4 ? std::stoi(argv[4]) : 0;
  Crop crop;
  // A crop counts only when all four numbers are given; with fewer, w stays 0 and the whole canvas
  // is shown.
  if (argc > 8) {
    crop = {std::stoi(argv[5]), std::stoi(argv[6]), std::stoi(argv[7]), std::stoi(argv[8])};
  }
  const auto show = [&](const art::Canvas& canvas, const img::PaletteRgb& pal) {
    save(canvas, pal, out, zoom, crop);
  };
  // The canvas is painted for the scene's plain palette but shown through the one picked by AFTER,
  // so the same attributes can be judged under other colours.
  if (what == "egypt")
    show(art::paint_egypt(img::palette_rgb(img::scene_palette(2))),
         img::palette_rgb(img::scene_palette(2, from)));
  if (what == "york")
    show(art::paint_new_york(img::palette_rgb(img::scene_palette(3))),
         img::palette_rgb(img::scene_palette(3)));
  if (what == "tropic")
    show(art::paint_tropic(img::palette_rgb(img::scene_palette(4))),
         img::palette_rgb(img::scene_palette(4)));
  const img::PaletteRgb p1 = img::palette_rgb(img::scene_palette(1));
  if (what == "spri") show(art::paint_pedestrian(false), p1);
  if (what == "spri2") show(art::paint_pedestrian(true), p1);
  if (what == "taxi") show(art::paint_taxi(false), p1);
  if (what == "burn") show(art::paint_taxi(true), p1);
  if (what == "mol") show(art::paint_fire_bomb(), p1);
  // The digit after the word is the tile's state: "tile3" passes 3.
  if (what.rfind("tile", 0) == 0) show(art::paint_road_tile(what[4] - '0'), p1);
  if (what == "outro") {
    const art::ClosingPicture cp = art::paint_closing_picture();
    std::vector<std::uint8_t> rgb;
    // This picture bypasses save, so zoom and crop have no effect on it. Columns are doubled, and
    // 200 rows are spread over 480: output rows 0 to 2 read row 0, row 3 reads row 1, and row 479
    // reads row 199.
    for (int y = 0; y < 240 * 2; ++y)
      for (int x = 0; x < 640; ++x) {
        const auto& c = cp.colours[cp.frame[(y * 200 / 480) * 320 + x / 2]];
        rgb.insert(rgb.end(), {widen6(c[0]), widen6(c[1]), widen6(c[2])});
      }
    write_png_rgb(out, 640, 480, rgb);
  }
  if (what == "athens")
    show(art::paint_athens(img::palette_rgb(img::scene_palette(1))),
         img::palette_rgb(img::scene_palette(1, from)));
  return 0;
}
