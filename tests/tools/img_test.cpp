// velota-img: pictures survive the trip through a data file, the words are
// the game reader's, and bad input gives one clear line and a failing exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image_buffer.h"
#include "tests/support/game_data.h"
#include "tools/img/data_file.h"
#include "tools/img/img_commands.h"
#include "tools/img/outro_file.h"
#include "tools/img/picture_codec.h"
#include "tools/img/scene_palette.h"
#include "tools/png/png_io.h"

namespace velota::img {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code;
  std::string out, err;
};

ToolRun run(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = run_img(args, out, err);
  return {code, out.str(), err.str()};
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture in scene colours: every attribute, and transparency where asked.
RgbaImage scene_picture(int w, int h, int scene, bool with_holes) {
  const PaletteRgb palette = palette_rgb(scene_palette(scene));
  RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (int i = 0; i < w * h; ++i) {
    const Rgb c = palette[(i * 7 + i / w) % 16];
    const bool hole = with_holes && (i % 5 == 0);
    image.rgba[4 * i] = c.r;
    image.rgba[4 * i + 1] = c.g;
    image.rgba[4 * i + 2] = c.b;
    image.rgba[4 * i + 3] = hole ? 0 : 255;
  }
  return image;
}

void write_rgba_png(const fs::path& path, const RgbaImage& image) {
  // The PNG library writes RGB; transparency is tested through to_sprite.
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    rgb.insert(rgb.end(), {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  ASSERT_TRUE(write_png_rgb(path, image.width, image.height, rgb));
}

class ImgTool : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path at(const char* name) const { return dir.path() / name; }
};

TEST_F(ImgTool, EncodeThenDecodeGivesThePictureBackInEveryScene) {
  for (int scene = 1; scene <= kSceneCount; ++scene) {
    SCOPED_TRACE(scene);
    const RgbaImage original = scene_picture(37, 11, scene, false);
    write_rgba_png(at("in.png"), original);
    const std::string s = std::to_string(scene);
    ASSERT_EQ(run({"encode", at("in.png"), at("pic"), "--scene", s}).code, 0);
    ASSERT_EQ(
        run({"decode", at("pic"), std::to_string(image_words(37, 11)), at("out.png"), "--scene", s})
            .code,
        0);
    const auto back = read_png_rgba(at("out.png"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 37);
    ASSERT_EQ(back->height, 11);
    EXPECT_EQ(back->rgba, original.rgba);
  }
}

TEST_F(ImgTool, EncodePadsAGameFileToTheCountTheGameReads) {
  write_rgba_png(at("in.png"), scene_picture(16, 8, 1, false));
  ASSERT_EQ(run({"encode", at("in.png"), at("SPRI")}).code, 0);
  const ToolRun words = run({"words", at("SPRI"), "2601"});
  EXPECT_EQ(words.code, 0) << words.err;
  EXPECT_EQ(std::count(words.out.begin(), words.out.end(), '\n'), 2601);
  EXPECT_EQ(run({"words", at("SPRI"), "2602"}).code, 1);
}

TEST_F(ImgTool, SpriteMaskIsZeroWhereOpaqueAndFifteenWhereClear) {
  const RgbaImage image = scene_picture(10, 3, 1, true);
  const SpriteAndMask s = to_sprite(image, palette_rgb(scene_palette(1)));
  int w = 0, h = 0;
  const auto sprite = decode_image(s.sprite, w, h);
  const auto mask = decode_image(s.mask, w, h);
  ASSERT_EQ(mask.size(), 30u);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const bool clear = i % 5 == 0;
    EXPECT_EQ(mask[i], clear ? 15 : 0) << i;
    if (clear) {
      EXPECT_EQ(sprite[i], 0) << i;
    }
  }
}

TEST_F(ImgTool, NearestColourPrefersTheAttributeThatNeverChanges) {
  // In scene 1, blue is both attribute 1 and 12; 1 turns lime in scene 2.
  const PaletteRgb palette = palette_rgb(scene_palette(1));
  EXPECT_EQ(nearest_attribute(palette[1], palette), 12);
  EXPECT_EQ(nearest_attribute(palette[4], palette), 9);
  EXPECT_EQ(nearest_attribute({255, 255, 255}, palette), 15);
}

TEST_F(ImgTool, WordsPrintsWhatTheGameReaderReads) {
  // Comma, blanks, CR LF, a lone LF joining digits, a tab, rounding, hex,
  // a comma before a line end (two empty values), then a byte 0x1A that
  // ends the file.
  testing::write_file(at("q"),
                      "5,7\r\n 8 \r\n1\n2\r\n3\t4\r\n2.5\r\n3.5\r\n&HFFFF\r\n,\r\n9\x1A 10\r\n");
  const ToolRun r = run({"words", at("q"), "11"});
  EXPECT_EQ(r.out, "5\n7\n8\n12\n34\n2\n4\n-1\n0\n0\n9\n");
  EXPECT_EQ(r.code, 0);
  const ToolRun past = run({"words", at("q"), "12"});
  EXPECT_EQ(past.code, 1);
  EXPECT_EQ(past.err, "Input past end of file\n");
  testing::write_file(at("big"), "1\r\n32768\r\n");
  const ToolRun overflow = run({"words", at("big"), "2"});
  EXPECT_EQ(overflow.out, "1\n");
  EXPECT_EQ(overflow.err, "Overflow\n");
  EXPECT_EQ(overflow.code, 1);
}

TEST_F(ImgTool, OutroDrawsTheFrameInItsColours) {
  std::vector<std::uint8_t> frame(kOutroPixels, 1);
  frame[0] = 2;
  ColourTable colours{};
  colours[1] = {63, 0, 0};
  colours[2] = {0, 0, 64 + 63};  // wraps to 63 like the adapter
  const auto bytes = memory_image_bytes(frame);
  testing::write_file(at("outro.bas"), std::string(bytes.begin(), bytes.end()));
  std::string pal = colour_file_text(colours);
  testing::write_file(at("pal"), pal);
  ASSERT_EQ(run({"outro", at("outro.bas"), at("pal"), at("o.png")}).code, 0);
  const auto png = read_png_rgba(at("o.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 320);
  EXPECT_EQ((std::vector<std::uint8_t>(png->rgba.begin(), png->rgba.begin() + 8)),
            (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST_F(ImgTool, BadInputGivesOneLineAndAFailingExit) {
  testing::write_file(at("not.png"), "this is not a picture");
  write_rgba_png(at("wide.png"), scene_picture(700, 2, 1, false));
  write_rgba_png(at("big.png"), scene_picture(80, 40, 1, false));
  testing::write_file(at("short"), "5\r\n7\r\n");
  testing::write_file(at("outro.bas"), std::string("\xFD\0\xA0\0\0\x00\xFA", 7));
  testing::write_file(at("pal"), "1\r\n");
  const std::vector<std::vector<std::string>> cases = {
      {"encode", at("not.png"), at("x")},
      {"encode", at("missing.png"), at("x")},
      {"encode", at("wide.png"), at("x")},
      {"encode", at("big.png"), at("x"), "--words", "100"},
      {"decode", at("short"), "2", at("o.png")},  // 5x7 needs more words than 2
      {"decode", at("short"), "3", at("o.png")},  // only two values there
      {"decode", at("short"), "two", at("o.png")},
      {"words", at("missing"), "1"},
      {"outro", at("outro.bas"), at("pal"), at("o.png")},  // body shorter than its length
      {"encode", at("big.png")},
      {"frobnicate"},
      {"encode", at("big.png"), at("x"), "--scene", "7"},
  };
  for (const auto& args : cases) {
    const ToolRun r = run(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_NE(r.code, 0);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(ImgTool, APictureTooLargeForItsBufferIsRefused) {
  write_rgba_png(at("big.png"), scene_picture(80, 40, 1, false));  // 802 words
  const ToolRun r = run({"encode", at("big.png"), at("mol2")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "velota-img: a picture of 80x40 takes 802 words; the buffer of \"mol2\" holds 601\n");
}

#ifdef VELOTA_IMG_PATH
TEST_F(ImgTool, TheProgramFailsCleanlyOnAFileThatIsNoPng) {
  testing::write_file(at("not.png"), std::string(1000, '\x89'));
  const std::string command = std::string(VELOTA_IMG_PATH) + " encode '" + at("not.png").string() +
                              "' '" + at("x").string() + "' 2>'" + at("err").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp(at("err")).rfind("velota-img: ", 0), 0u);
}
#endif

}  // namespace
}  // namespace velota::img
