// velota-art-sheet DATA OUT [--docs DIR]: previews of the built data files,
// read back through the game's own value reader. Writes into OUT every
// picture under every palette it is seen through, the four scenes composed
// as in play (figures, road, status lines), and the closing picture; with
// --docs, also the scene screenshots for the documentation into DIR.
//
// Previews are stretched to the monitor's shape (350 rows shown as 480),
// sprites also enlarged.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "lib/png/png_io.h"
#include "platform/failure.h"
#include "platform/font.h"
#include "platform/image_buffer.h"
#include "platform/text.h"
#include "tools/img/data_file.h"
#include "tools/img/outro_file.h"
#include "tools/img/picture_codec.h"
#include "tools/img/scene_palette.h"
#include "tools/img/tool_error.h"

namespace velota::art {

namespace {

namespace fs = std::filesystem;

struct Picture {
  std::string name;
  int count;  // values the game reads
  img::AttributePicture picture;
};

img::AttributePicture load(const fs::path& dir, const std::string& name, int count) {
  const auto bytes = img::read_file_bytes(dir / name);
  if (!bytes) throw img::ToolError("cannot read " + (dir / name).string());
  const img::ValuesRead read = img::read_values(*bytes, count);
  if (read.failure != 0)
    throw img::ToolError(name + ": " + std::string(failure_text(read.failure)));
  return img::decode_buffer(read.values);
}

// Writes the picture scaled by sx across and to `rows` rows down.
void save(const fs::path& path, const img::AttributePicture& p, const img::PaletteRgb& palette,
          int sx, int rows) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(p.width) * sx * rows * 3);
  for (int y = 0; y < rows; ++y) {
    const int from = y * p.height / rows;
    for (int x = 0; x < p.width * sx; ++x) {
      const Rgb c = palette[p.attributes[std::size_t(from) * p.width + x / sx] & 15];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  std::string error;
  if (!write_png_rgb(path, p.width * sx, rows, rgb, &error)) throw img::ToolError(error);
}

int shown_rows(int rows) { return (rows * 480 + 349) / 350; }

// The page the game draws on, with its drawing operations.
class Page {
 public:
  Page() : pixels_(640 * 350, 0) {}

  void put(int x0, int y0, const img::AttributePicture& p, char mode) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        std::uint8_t& d = pixels_[std::size_t(y0 + y) * 640 + x0 + x];
        const std::uint8_t s = p.attributes[std::size_t(y) * p.width + x];
        d = mode == 'c' ? s : mode == 'a' ? (d & s) : (d | s);
      }
  }
  void sprite(int x, int y, const img::AttributePicture& mask, const img::AttributePicture& s) {
    put(x, y, mask, 'a');
    put(x, y, s, 'o');
  }
  void box(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) pixels_[std::size_t(y) * 640 + x] = colour;
  }
  void text(int row, int column, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto glyph = glyph_rows(14, static_cast<std::uint8_t>(s[i]));
      const int x0 = 8 * (column - 1 + int(i)), y0 = 14 * (row - 1);
      for (int gy = 0; gy < 14; ++gy)
        for (int gx = 0; gx < 8; ++gx)
          pixels_[std::size_t(y0 + gy) * 640 + x0 + gx] = (glyph[gy] >> (7 - gx)) & 1 ? 15 : 0;
    }
  }
  img::AttributePicture picture() const { return {640, 350, pixels_}; }

 private:
  std::vector<std::uint8_t> pixels_;
};

struct Scene {
  int number;
  const char* background;
  std::uint8_t road;
};
constexpr Scene kScenes[] = {{1, "acropo", 1}, {2, "egypt", 1}, {3, "YORK", 1}, {4, "tropic", 11}};

std::string variant_suffix(int scene, int after) {
  std::string s = "scene" + std::to_string(scene);
  if (after) s += "-after-scene" + std::to_string(after);
  return s;
}

int run(const fs::path& data, const fs::path& out, const std::optional<fs::path>& docs) {
  fs::create_directories(out);
  const auto get = [&](const char* name, int count) { return load(data, name, count); };
  const img::AttributePicture spri = get("spri", 2601), spri2 = get("spri2", 2601),
                              mask = get("mask", 2601), taxi = get("taxi2", 2601),
                              taxim = get("taxim2", 2601), burn = get("burn2", 2601),
                              burnm = get("burnm", 2601), mol = get("mol2", 601),
                              molm = get("molm2", 601), road = get("road", 2601),
                              roa = get("roa", 2601), roa2 = get("roa2", 2601);
  // The figures and tiles, under every palette (they use only colours that
  // never change, so they look alike in all).
  const struct {
    const char* name;
    const img::AttributePicture* p;
  } figures[] = {{"spri", &spri},    {"spri2", &spri2}, {"mask", &mask},   {"taxi2", &taxi},
                 {"taxim2", &taxim}, {"burn2", &burn},  {"burnm", &burnm}, {"mol2", &mol},
                 {"molm2", &molm},   {"road", &road},   {"roa", &roa},     {"roa2", &roa2}};
  for (const Scene& scene : kScenes) {
    for (int after : img::scene_restart_variants(scene.number)) {
      const img::PaletteRgb palette = img::palette_rgb(img::scene_palette(scene.number, after));
      const std::string suffix = variant_suffix(scene.number, after);
      const img::AttributePicture bg = get(scene.background, 32002);
      save(out / (std::string(scene.background) + "-" + suffix + ".png"), bg, palette, 1,
           shown_rows(bg.height));
      for (const auto& f : figures)
        save(out / (std::string(f.name) + "-" + suffix + ".png"), *f.p, palette, 3,
             shown_rows(f.p->height * 3));
      // The scene as in play: the player standing left, a fire bomb in
      // flight, a taxi coming, a hazard on the road; a second copy with
      // the player walking right and the taxi burning.
      for (int frame = 0; frame < 2; ++frame) {
        Page page;
        page.put(1, 1, bg, 'c');
        page.box(1, 201, 639, 250, scene.road);
        const int player_x = frame == 0 ? 61 : 141;
        page.sprite(player_x + 1, 172, mask, frame == 0 ? spri : spri2);
        for (int i = 1; i <= 8; ++i) {
          const img::AttributePicture& tile = i == 4 ? road : (i % 2 == frame ? roa2 : roa);
          page.put(80 * i - 80, 250, tile, 'c');
        }
        if (frame == 0) {
          page.sprite(400, 190, taxim, taxi);
          page.sprite(61 + 150, 182, molm, mol);
        } else {
          page.sprite(350, 190, burnm, burn);
        }
        page.box(1, 300, 150, 320, 9);
        page.text(23, 60, "LIVES:" + format_number(std::int16_t(10 - frame)));
        page.text(22, 60, "SCORE:" + format_number(float(450 * scene.number + 5 * frame)));
        page.text(1, 60, "LEVEL: " + std::to_string(scene.number));
        const std::string name = "play-" + suffix + (frame ? "-burning" : "") + ".png";
        save(out / name, page.picture(), palette, 1, 480);
        if (docs && after == 0 && frame == 0) {
          fs::create_directories(*docs);
          save(*docs / ("scene" + std::to_string(scene.number) + ".png"), page.picture(), palette,
               1, 480);
        }
      }
    }
  }
  // The closing picture, shown 2x across and to 480 rows.
  const auto outro = img::read_file_bytes(data / "outro.bas");
  const auto pal = img::read_file_bytes(data / "pal");
  if (!outro || !pal) throw img::ToolError("cannot read outro.bas or pal");
  const std::vector<std::uint8_t> frame = img::frame_of_memory_image(*outro);
  const ColourTable colours = img::colours_of_colour_file(*pal);
  std::vector<std::uint8_t> shown(640 * 480 * 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const DacColour& c = colours[frame[std::size_t(y * 200 / 480) * 320 + x / 2]];
      // "press space" in entry 15 on 0, as the game prints it.
      std::uint8_t* d = &shown[(std::size_t(y) * 640 + x) * 3];
      d[0] = widen6(c[0]);
      d[1] = widen6(c[1]);
      d[2] = widen6(c[2]);
    }
  const std::string press = "press space";
  for (std::size_t i = 0; i < press.size(); ++i) {
    const auto glyph = glyph_rows(8, static_cast<std::uint8_t>(press[i]));
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const bool on = (glyph[gy] >> (7 - gx)) & 1;
        const DacColour& c = colours[on ? 15 : 0];
        for (int sy = (192 + gy) * 480 / 200; sy < (193 + gy) * 480 / 200; ++sy)
          for (int sx = 0; sx < 2; ++sx) {
            std::uint8_t* d = &shown[(std::size_t(sy) * 640 + (int(i) * 8 + gx) * 2 + sx) * 3];
            d[0] = widen6(c[0]);
            d[1] = widen6(c[1]);
            d[2] = widen6(c[2]);
          }
      }
  }
  std::string error;
  if (!write_png_rgb(out / "outro.png", 640, 480, shown, &error)) throw img::ToolError(error);
  if (docs && !write_png_rgb(*docs / "outro.png", 640, 480, shown, &error))
    throw img::ToolError(error);
  return 0;
}

}  // namespace

}  // namespace velota::art

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--docs")) {
    std::cerr << "usage: velota-art-sheet DATA OUT [--docs DIR]\n";
    return 2;
  }
  try {
    std::optional<std::filesystem::path> docs;
    if (argc == 5) docs = argv[4];
    return velota::art::run(argv[1], argv[2], docs);
  } catch (const std::exception& e) {
    std::cerr << "velota-art-sheet: " << e.what() << '\n';
    return 1;
  }
}
