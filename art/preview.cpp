// velota-art-preview WHAT [OUT.png [ZOOM [AFTER [X Y W H]]]]: a quick look at
// one painted canvas while working on it (athens, egypt, york, tropic, spri,
// spri2, taxi, burn, mol, tile1..3, outro), enlarged ZOOM times and
// stretched to the monitor's shape, optionally cropped.
#include <cstdio>
#include <string>

#include "art/artwork.h"
#include "tools/img/picture_codec.h"
#include "tools/png/png_io.h"

using namespace velota;

static int cx0 = 0, cy0 = 0, cw = 0, ch = 0;
static void save(const art::Canvas& full, const img::PaletteRgb& pal, const std::string& path,
                 int zoom) {
  art::Canvas c = full;
  if (cw > 0) {
    c = art::Canvas(cw, ch, 0);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) c.set(x, y, full.get(cx0 + x, cy0 + y));
  }
  const img::AttributePicture p = c.picture(0);
  const int h = zoom == 0 ? p.height * 480 / 350 : int(p.height * zoom * 1.37f);
  const int w = zoom == 0 ? p.width : p.width * zoom;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sy = zoom == 0 ? y * 350 / 480 : int(y / (zoom * 1.37f));
      const int sx = zoom == 0 ? x : x / zoom;
      Rgb v = pal[p.attributes[sy * p.width + sx] & 15];
      if (c.get(sx, sy) == art::kClear) v = {255, 0, 255};
      rgb.insert(rgb.end(), {v.r, v.g, v.b});
    }
  write_png_rgb(path, w, h, rgb);
}

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "athens";
  const std::string out = argc > 2 ? argv[2] : "preview.png";
  const int zoom = argc > 3 ? std::stoi(argv[3]) : 0;
  const int from = argc > 4 ? std::stoi(argv[4]) : 0;
  if (argc > 8) {
    cx0 = std::stoi(argv[5]);
    cy0 = std::stoi(argv[6]);
    cw = std::stoi(argv[7]);
    ch = std::stoi(argv[8]);
  }
  if (what == "egypt")
    save(art::paint_egypt(img::palette_rgb(img::scene_palette(2))),
         img::palette_rgb(img::scene_palette(2, from)), out, zoom);
  if (what == "york")
    save(art::paint_new_york(img::palette_rgb(img::scene_palette(3))),
         img::palette_rgb(img::scene_palette(3)), out, zoom);
  if (what == "tropic")
    save(art::paint_tropic(img::palette_rgb(img::scene_palette(4))),
         img::palette_rgb(img::scene_palette(4)), out, zoom);
  const img::PaletteRgb p1 = img::palette_rgb(img::scene_palette(1));
  if (what == "spri") save(art::paint_pedestrian(false), p1, out, zoom);
  if (what == "spri2") save(art::paint_pedestrian(true), p1, out, zoom);
  if (what == "taxi") save(art::paint_taxi(false), p1, out, zoom);
  if (what == "burn") save(art::paint_taxi(true), p1, out, zoom);
  if (what == "mol") save(art::paint_fire_bomb(), p1, out, zoom);
  if (what.rfind("tile", 0) == 0) save(art::paint_road_tile(what[4] - '0'), p1, out, zoom);
  if (what == "outro") {
    const art::ClosingPicture cp = art::paint_closing_picture();
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 240 * 2; ++y)
      for (int x = 0; x < 640; ++x) {
        const auto& c = cp.colours[cp.frame[(y * 200 / 480) * 320 + x / 2]];
        rgb.insert(rgb.end(), {widen6(c[0]), widen6(c[1]), widen6(c[2])});
      }
    write_png_rgb(out, 640, 480, rgb);
  }
  if (what == "athens")
    save(art::paint_athens(img::palette_rgb(img::scene_palette(1))),
         img::palette_rgb(img::scene_palette(1, from)), out, zoom);
  return 0;
}
