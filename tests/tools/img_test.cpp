// velota-img: pictures survive the trip through a data file, the words are
// the game reader's, and bad input gives one clear line and a failing exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/png/png_io.h"
#include "platform/image_buffer.h"
#include "tests/support/child_process.h"
#include "tests/support/game_data.h"
#include "tests/support/unread_output.h"
#include "tools/img/data_file.h"
#include "tools/img/img_commands.h"
#include "tools/img/outro_file.h"
#include "tools/img/picture_codec.h"
#include "tools/img/scene_palette.h"

namespace velota::img {
namespace {

namespace fs = std::filesystem;

// What one call of a command leaves behind: its exit status and the text it wrote to each of the
// two streams, kept apart so that a test can tell an error from a result.
struct ToolRun {
  int code;
  std::string out, err;
};

// Calls the tool's entry function inside the test process, without the program's name in front, so
// run({}) is a call with no arguments at all. The tests that need a real process, for closed
// streams or limits, start VELOTA_IMG_PATH instead.
ToolRun run(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = run_img(args, out, err);
  return {code, out.str(), err.str()};
}

// Binary, so that CR LF and 0x1A come through as they are. A file that cannot be opened gives an
// empty string and no failure here; it shows up in the comparison the caller makes.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture in scene colours: every attribute, and transparency where asked.
RgbaImage scene_picture(int w, int h, int scene, bool with_holes) {
  const PaletteRgb palette = palette_rgb(scene_palette(scene));
  RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (int i = 0; i < w * h; ++i) {
    // 7 and 16 share no factor, so any 16 neighbours in a row take all 16 attributes: 0, 7, 14, 5
    // and so on. Adding the row number i / w shifts the pattern from row to row.
    const Rgb c = palette[(i * 7 + i / w) % 16];
    // Holes are counted through the whole picture, not per row. A hole keeps its colour and loses
    // just its alpha, so code that looks at colour alone would miss it. The mask test repeats this
    // i % 5 rule; change both together.
    const bool hole = with_holes && (i % 5 == 0);
    image.rgba[4 * i] = c.r;
    image.rgba[4 * i + 1] = c.g;
    image.rgba[4 * i + 2] = c.b;
    image.rgba[4 * i + 3] = hole ? 0 : 255;
  }
  return image;
}

// Returns void because a gtest ASSERT leaves the function it stands in with a plain return. A
// failed write is therefore recorded as a failure, but the calling test goes on.
void write_rgba_png(const fs::path& path, const RgbaImage& image) {
  // The PNG library writes RGB; transparency is tested through to_sprite.
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    rgb.insert(rgb.end(), {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  ASSERT_TRUE(write_png_rgb(path, image.width, image.height, rgb));
}

class ImgTool : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so tests can reuse names such as "pic" and
  // "x" without meeting each other's files.
  testing::TempDir dir;
  fs::path at(const char* name) const { return dir.path() / name; }
};

TEST_F(ImgTool, EncodeThenDecodeGivesThePictureBackInEveryScene) {
  for (int scene = 1; scene <= kSceneCount; ++scene) {
    SCOPED_TRACE(scene);
    // 37 is no multiple of 8, so each row ends inside a byte, where a wrong row length or bit
    // order would show.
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
    // Colours are compared, not attributes. Two attributes can share a colour in a scene, and
    // encoding may pick the other one of the pair; the picture still looks the same. Alpha matches
    // because the original has no holes.
    EXPECT_EQ(back->rgba, original.rgba);
  }
}

TEST_F(ImgTool, EncodePadsAGameFileToTheCountTheGameReads) {
  // 16 by 8 pixels at 4 bits each are 32 words, and the size takes 2 more, so nearly all of the
  // 2601 words asked for below are padding.
  write_rgba_png(at("in.png"), scene_picture(16, 8, 1, false));
  ASSERT_EQ(run({"encode", at("in.png"), at("SPRI")}).code, 0);
  const ToolRun words = run({"words", at("SPRI"), "2601"});
  EXPECT_EQ(words.code, 0) << words.err;
  EXPECT_EQ(std::count(words.out.begin(), words.out.end(), '\n'), 2601);
  // One more than the count must fail. Together with the success at 2601 this shows that the file
  // holds exactly that many values, not just enough.
  EXPECT_EQ(run({"words", at("SPRI"), "2602"}).code, 1);
}

TEST_F(ImgTool, SpriteMaskIsZeroWhereOpaqueAndFifteenWhereClear) {
  const RgbaImage image = scene_picture(10, 3, 1, true);
  const SpriteAndMask s = to_sprite(image, palette_rgb(scene_palette(1)));
  int w = 0, h = 0;
  const auto sprite = decode_image(s.sprite, w, h);
  const auto mask = decode_image(s.mask, w, h);
  // 10 times 3 pixels. The loop below runs to the mask's size, so a mask that came back empty
  // would otherwise pass without a single check.
  ASSERT_EQ(mask.size(), 30u);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const bool clear = i % 5 == 0;
    EXPECT_EQ(mask[i], clear ? 15 : 0) << i;
    if (clear) {
      // The source pixel still has a colour under its zero alpha, so 0 here shows that alpha
      // decided. 15 ANDed with a background pixel keeps it and 0 ORed in adds nothing, so the pair
      // leaves the background alone at a hole.
      EXPECT_EQ(sprite[i], 0) << i;
    }
  }
}

TEST_F(ImgTool, NearestColourPrefersTheAttributeThatNeverChanges) {
  // In scene 1, blue is both attribute 1 and 12; 1 turns lime in scene 2.
  const PaletteRgb palette = palette_rgb(scene_palette(1));
  // The colour asked for is attribute 1's own, so a search that kept the first exact match would
  // answer 1. The tie has to go to the constant attribute; the next line asks the same of 4 and 9.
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
  // In order: 5 and 7 from the first line, 8 without its blanks, 12 and 34 joined across the lone
  // LF and the tab, 2.5 to 2 and 3.5 to 4 (halves go to the even number), &HFFFF to -1 as a signed
  // 16-bit word, two zeros from the lone comma, then 9. The 10 behind 0x1A is not reached, so
  // there are eleven values.
  const ToolRun r = run({"words", at("q"), "11"});
  EXPECT_EQ(r.out, "5\n7\n8\n12\n34\n2\n4\n-1\n0\n0\n9\n");
  EXPECT_EQ(r.code, 0);
  // The twelfth value would be the 10 after the 0x1A. Asking for it must fail as the end of the
  // file does, although bytes remain.
  const ToolRun past = run({"words", at("q"), "12"});
  EXPECT_EQ(past.code, 1);
  EXPECT_EQ(past.err, "velota-img: " + at("q").string() + ": Input past end of file\n");
  // 32768 is one more than a signed 16-bit word holds. The value before it is still printed, so a
  // failure does not take back what was read up to there.
  testing::write_file(at("big"), "1\r\n32768\r\n");
  const ToolRun overflow = run({"words", at("big"), "2"});
  EXPECT_EQ(overflow.out, "1\n");
  EXPECT_EQ(overflow.err, "velota-img: " + at("big").string() + ": Overflow\n");
  EXPECT_EQ(overflow.code, 1);
}

TEST_F(ImgTool, OutroDrawsTheFrameInItsColours) {
  // One pixel differs from all the others, and it is the first, so the first two pixels of the PNG
  // show both the order of the pixels and the colour lookup.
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
  // Pixel 0 has colour 2: blue 127 wraps to 63 of 63 and becomes 255. Pixel 1 has colour 1: red 63
  // becomes 255. Both are opaque.
  EXPECT_EQ((std::vector<std::uint8_t>(png->rgba.begin(), png->rgba.begin() + 8)),
            (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST_F(ImgTool, EachFaultHasItsExitStatusAndOneLineNamingWhatWentWrong) {
  testing::write_file(at("not.png"), "this is not a picture");
  write_rgba_png(at("wide.png"), scene_picture(700, 2, 1, false));
  write_rgba_png(at("big.png"), scene_picture(80, 40, 1, false));
  // Two words, which read as a width of 5 and a height of 7 with no pixels behind them. With COUNT
  // 2 the size is the complaint; with COUNT 3 the reader runs off the end first.
  testing::write_file(at("short"), "5\r\n7\r\n");
  testing::write_file(at("pic"), testing::solid_picture_file(8, 2, 3));
  // The length 7 is given because the text contains zero bytes, which would otherwise end it.
  // Bytes 5 and 6 promise 0xFA00 = 64000 bytes, low byte first, and none follow.
  testing::write_file(at("outro.bas"), std::string("\xFD\0\xA0\0\0\x00\xFA", 7));
  // One value where 768 are needed. The outro case still expects outro.bas to be named, so the
  // memory image has to be judged before the colours.
  testing::write_file(at("pal"), "1\r\n");
  // The parent directory is missing, so creating the file fails whatever rights the test runs
  // with, root included.
  const std::string nowhere = at("no/such/dir").string();
  const std::string pic_words = std::to_string(image_words(8, 2));
  struct Case {
    std::vector<std::string> args;
    int code;
    // A part of the error text, looked for anywhere in it, so a row can stop before wording that
    // depends on the system.
    std::string message;
  };
  const std::vector<Case> cases = {
      // Usage: 2.
      {{"encode", at("big.png")}, 2, "encode takes 2 names"},
      {{"decode", at("pic"), pic_words}, 2, "decode takes 3 names"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"encode", at("big.png"), at("x"), "--scene", "7"}, 2, "--scene must be"},
      {{"encode", at("big.png"), at("x"), "--scene"}, 2, "--scene needs a value"},
      {{"encode", at("big.png"), at("x"), "--fast"}, 2, "unknown option --fast"},
      {{"decode", at("short"), "two", at("o.png")}, 2, "COUNT must be"},
      // An input that cannot be read, or whose contents cannot be used: 1.
      {{"encode", at("not.png"), at("x")}, 1, at("not.png").string() + " is not a readable PNG"},
      {{"encode", at("missing.png"), at("x")}, 1, at("missing.png").string()},
      {{"encode", at("wide.png"), at("x")}, 1, at("wide.png").string() + ": a picture of 700x2"},
      {{"encode", at("big.png"), at("x"), "--words", "100"}, 1, at("big.png").string() + ": a"},
      {{"decode", at("short"), "2", at("o.png")}, 1, at("short").string() + ": a picture of 5x7"},
      {{"decode", at("short"), "3", at("o.png")}, 1, at("short").string() + ": Input past end"},
      {{"words", at("missing"), "1"}, 1, "cannot read " + at("missing").string()},
      {{"words", dir.path(), "1"}, 1, "cannot read " + dir.path().string() + ": not a regular"},
      {{"outro", at("outro.bas"), at("pal"), at("o.png")},
       1,
       at("outro.bas").string() + ": Bad file mode"},
      // An output that cannot be written: 1, naming it.
      {{"encode", at("big.png"), nowhere}, 1, "cannot write " + nowhere + ": No such file"},
      {{"decode", at("pic"), pic_words, nowhere}, 1, "cannot write " + nowhere + ": No such file"},
      {{"decode", at("pic"), pic_words, dir.path()},
       1,
       "cannot write " + dir.path().string() + ":"},
      {{"encode", at("big.png"), at("x"), "--sprite", nowhere}, 1, "cannot write " + nowhere},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err.rfind("velota-img: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The first line feed is the last character, so there is exactly one line. With empty text
    // both sides would be the largest size_t and agree; the prefix check above catches that case.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(ImgTool, HelpAndVersionGoToStandardOutput) {
  const ToolRun help = run({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option :
       {"--scene", "--after", "--sprite", "--words", "--version", "Exit status: 0"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const ToolRun version = run({"--version"});
  EXPECT_EQ(version.code, 0);
  // regex_match takes the whole text, so any extra line or word around the version fails.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("velota-img [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  EXPECT_EQ(version.err, "");
  const ToolRun nothing = run({});
  // No arguments is a usage error with status 2 and text on the error stream, unlike --help, which
  // succeeds on standard output.
  EXPECT_EQ(nothing.code, 2);
  EXPECT_NE(nothing.err.find("usage:"), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
// GCC defines the macro tested first; Clang answers through __has_feature. The feature is asked
// for in a branch of its own because a compiler without __has_feature could not parse the
// question.
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// Inputs far larger than any the game can read, as sparse files: the tool
// refuses a data file over the game's limit before reading it, reads only
// the header and body of a memory image, and names the file when memory
// runs out. The program runs with little address space (not under the
// sanitizers, which reserve terabytes of it).
TEST_F(ImgTool, ALargeInputIsReadOnlyAsFarAsTheGameWouldAndNamedWhenItFails) {
  // Writes the start, then stretches the file. The added part reads as zeros and takes hardly any
  // disk space where the file system supports holes. The file has to exist before resize_file can
  // lengthen it.
  const auto sparse = [&](const char* name, std::uintmax_t size, const std::string& start) {
    testing::write_file(at(name), start);
    fs::resize_file(at(name), size);
    return at(name).string();
  };
  const std::string huge = sparse("huge", 3ull << 30, "5\r\n");
  // 60 MiB is under the 64 MiB limit, so the size check lets it through, but over the 48 MiB of
  // address space given below, so reading it runs out of memory.
  const std::string sixty = sparse("sixty", 60ull << 20, "5\r\n");
  std::string outro_start = std::string("\xFD\0\xA0\0\0\x00\xFA", 7);
  // A whole picture of colour 3 behind the header. The 3 GiB after it must stay unread: the last
  // case succeeds within the same 48 MiB.
  outro_start += std::string(64000, '\x03');
  const std::string outro = sparse("outro.bas", 3ull << 30, outro_start);
  std::string pal;
  // 256 colours of three values each, so that the outro case with this file has nothing to
  // complain about.
  for (int k = 0; k < 768; ++k) pal += "9\r\n";
  testing::write_file(at("pal"), pal);
  struct Case {
    std::vector<std::string> args;
    bool needs_a_limit;  // fails only when memory is short
    int code;
    std::string message;
  };
  const std::string larger = ": larger than 64 MiB, more than the game holds of a file";
  const std::vector<Case> cases = {
      {{"words", huge, "1"}, false, 1, "velota-img: cannot read " + huge + larger + "\n"},
      {{"decode", huge, "2601", at("o.png")}, false, 1, "cannot read " + huge + larger},
      {{"outro", outro, huge, at("o.png")}, false, 1, "cannot read " + huge + larger},
      {{"words", sixty, "1"}, true, 1, "velota-img: cannot read " + sixty + ": out of memory\n"},
      {{"outro", outro, at("pal"), at("o.png")}, false, 0, ""},
  };
  for (const Case& c : cases) {
    // ulimit -v counts in KiB, so 49152 is 48 MiB. exec puts the tool in the shell's place, under
    // the limit the shell has just set on itself.
    std::string line = "ulimit -v 49152; exec '" + std::string(VELOTA_IMG_PATH) + "'";
    for (const auto& a : c.args) line += " '" + a + "'";
    SCOPED_TRACE(line);
    if (kSanitized && c.needs_a_limit) continue;
    // Cuts everything before "exec", which is the ulimit command, and runs the rest unchanged.
    if (kSanitized) line.erase(0, line.find("exec"));
    const testing::ChildRun r = testing::run_child({"sh", "-c", line});
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    // An empty message is found in any text, so for the successful case the exit status is the
    // whole check.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A PNG whose header declares a size; the pixel data is a token few bytes.
std::string png_declaring(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  // A chunk is the length of its data, four letters of type, the data and a CRC. The CRC covers
  // type and data but not the length, which is why body is built first and used for both.
  const auto chunk = [&](const char* type, const std::string& data) {
    const auto be32 = [](std::uint32_t v) {
      return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    png += be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
  };
  std::string header(13, '\0');
  for (int i = 0; i < 4; ++i) {
    // High byte first: 20000 is 0x4E20, so the four bytes are 00 00 4E 20. Width fills bytes 0 to
    // 3, height bytes 4 to 7; the bytes not set below stay zero.
    header[i] = char(width >> (24 - 8 * i));
    header[4 + i] = char(height >> (24 - 8 * i));
  }
  header[8] = 8;  // bits a sample
  header[9] = 2;  // RGB
  const std::string zeros(16, '\0');
  std::string deflated(64, '\0');
  // Goes in as the room available and comes back as the length used, so the string is cut to it
  // afterwards. Bytes left behind the stream would count as chunk data.
  uLongf size = deflated.size();
  compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
           reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
  deflated.resize(size);
  chunk("IHDR", header);
  chunk("IDAT", deflated);
  chunk("IEND", "");
  return png;
}

TEST_F(ImgTool, APictureTooLargeForTheScreenIsRefusedFromItsHeader) {
  // Decoding it would take 1.6 GB before the short data ran out.
  testing::write_file(at("huge.png"), png_declaring(20000, 20000));
  // Signature and chunk framing take 57 bytes and the deflated zeros a few more. The file itself
  // is tiny, so a refusal can come only from the size it declares.
  EXPECT_LT(slurp(at("huge.png")).size(), 100u);
  const ToolRun r = run({"encode", at("huge.png"), at("x")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "velota-img: " + at("huge.png").string() +
                       ": a picture of 20000x20000 does not fit on the 640x350 screen\n");
  EXPECT_FALSE(fs::exists(at("x")));
}

TEST_F(ImgTool, APictureTooLargeForItsBufferIsRefused) {
  // 80 * 40 pixels at 4 bits are 800 words, plus 2 for the size. The picture fits the screen, so
  // the check on the screen passes and the buffer's limit has to refuse it.
  write_rgba_png(at("big.png"), scene_picture(80, 40, 1, false));  // 802 words
  const ToolRun r = run({"encode", at("big.png"), at("mol2")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "velota-img: " + at("big.png").string() +
                       ": a picture of 80x40 takes 802 words; the buffer of \"mol2\" holds 601\n");
}

#ifdef VELOTA_IMG_PATH
// The names in a directory, the dot files included.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before two listings are
  // compared. A link is listed under its own name.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ImgTool, NoWriteLosesOrReplacesWhatWasUnderTheName) {
  testing::write_file(at("pic"), testing::solid_picture_file(16, 8, 3));
  const std::string count = std::to_string(image_words(16, 8));
  // A character device that fails every write, as /dev/full; made here when
  // the system lets us (it needs root), so that losing it costs nothing.
  const bool have_device = mknod(at("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  struct Case {
    const char* name;
    // Runs just before the tool and sets up what stands under the name, so the directory listing
    // taken after it includes the files it made.
    std::function<fs::path()> prepare;  // the name to write
    // Bytes the child may write to a file, or empty for no limit. The 40 used below is too few for
    // any PNG: signature, header chunk and end chunk alone take 45.
    std::optional<std::uint64_t> file_limit;
    int code;
    std::function<void(const fs::path&)> check;
  };
  const std::vector<Case> cases = {
      {"a new file",
       [&] { return at("new.png"); },
       {},
       0,
       [](const fs::path& p) { EXPECT_TRUE(read_png_rgba(p)); }},
      {"a file replaced, keeping its permissions",
       [&] {
         testing::write_file(at("old.png"), "old");
         // Not the 0644 a new file gets under the common umask 022, so a replacement made without
         // copying the permissions would show.
         fs::permissions(at("old.png"), fs::perms(0640));
         return at("old.png");
       },
       {},
       0,
       [](const fs::path& p) {
         EXPECT_TRUE(read_png_rgba(p));
         EXPECT_EQ(fs::status(p).permissions(), fs::perms(0640));
       }},
      {"a file whose new contents cannot be written",
       [&] {
         testing::write_file(at("kept.png"), "the old contents");
         return at("kept.png");
       },
       std::uint64_t{40}, 1, [](const fs::path& p) { EXPECT_EQ(slurp(p), "the old contents"); }},
      {"a link to a file",
       [&] {
         testing::write_file(at("target.png"), "old");
         // The target is relative and is resolved from the link's own directory. Writing must go
         // through the link: a file renamed over it would leave "old" in target.png.
         fs::create_symlink("target.png", at("link.png"));
         return at("link.png");
       },
       {},
       0,
       [&](const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_TRUE(read_png_rgba(at("target.png")));
       }},
      {"a link to a device that fails",
       [&] {
         fs::create_symlink("/dev/full", at("full-link.png"));
         return at("full-link.png");
       },
       {},
       1,
       [](const fs::path& p) {
         ASSERT_TRUE(fs::is_symlink(p));
         EXPECT_EQ(fs::read_symlink(p), "/dev/full");
       }},
      {"a device that fails",
       [&] { return at("full"); },
       {},
       1,
       [](const fs::path& p) { EXPECT_TRUE(fs::is_character_file(fs::symlink_status(p))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string_view(c.name) == "a device that fails" && !have_device) continue;
    const fs::path out = c.prepare();
    std::vector<std::string> expected = names_in(dir.path());
    // symlink_status looks at the name itself and does not follow a link. A name not there yet is
    // added, as the run should create it; a temporary file left behind, or a name lost, makes the
    // lists differ.
    if (!fs::exists(fs::symlink_status(out))) expected.push_back(out.filename());
    std::sort(expected.begin(), expected.end());
    testing::ChildOptions options;
    options.file_size_limit = c.file_limit;
    const testing::ChildRun r =
        testing::run_child({VELOTA_IMG_PATH, "decode", at("pic"), count, out}, options);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    if (c.code != 0) {
      EXPECT_EQ(r.err.rfind("velota-img: cannot write " + out.string() + ": ", 0), 0u) << r.err;
    }
    c.check(out);
    // Nothing left behind, nothing taken away.
    EXPECT_EQ(names_in(dir.path()), expected);
  }
}

TEST_F(ImgTool, StandardOutputIsWrittenWhereTheShellLeftIt) {
  testing::write_file(at("pic"), testing::solid_picture_file(16, 8, 3));
  // What the shell wrote before stays in front of the picture.
  const std::string command = "{ printf head; '" + std::string(VELOTA_IMG_PATH) + "' decode '" +
                              at("pic").string() + "' " + std::to_string(image_words(16, 8)) +
                              " /dev/stdout; } >'" + at("out").string() + "'";
  // The redirection covers the whole group, so printf and the tool share one open file and its
  // position. Opening /dev/stdout afresh and truncating it would lose "head" or write over it.
  ASSERT_EQ(testing::run_child({"sh", "-c", command}).exit_code, 0);
  const std::string bytes = slurp(at("out"));
  EXPECT_EQ(bytes.substr(0, 8), "head\x89PNG");
  EXPECT_TRUE(fs::is_regular_file(at("out")));

  // Values that standard output cannot take are no success.
  testing::ChildOptions full;
  full.stdout_file = "/dev/full";
  const testing::ChildRun lost =
      testing::run_child({VELOTA_IMG_PATH, "words", at("pic"), "3"}, full);
  // Three values are few enough to wait in an output buffer, so the error may not appear until the
  // final flush. Status 1 needs that flush to be checked too.
  EXPECT_EQ(lost.exit_code, 1);
  EXPECT_EQ(lost.err, "velota-img: cannot write standard output\n");
}

// Standard output to a pipe whose reader has gone (`velota-img ... | head
// -c1`): a failure that names standard output, not a silent death.
TEST_F(ImgTool, AReaderGoneFromStandardOutputIsAFailureNamingIt) {
  testing::write_file(at("pic"), testing::solid_picture_file(16, 8, 3));
  const std::string words = std::to_string(image_words(16, 8));
  const std::vector<std::vector<std::string>> commands = {
      {VELOTA_IMG_PATH, "words", at("pic"), words},
      {VELOTA_IMG_PATH, "decode", at("pic"), words, "/dev/stdout"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[1]);
    const testing::ChildRun run = testing::run_with_output_unread(command);
    // A write to a pipe without a reader raises SIGPIPE, which by default kills the process. A
    // normal exit with 1 means the tool got the write error and reported it.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.find("standard output") != std::string::npos ||
                run.err.find("/dev/stdout") != std::string::npos)
        << run.err;
  }
}

// Started with a standard stream closed (`2>&-`): the stream is as good as
// /dev/null, and the files the program opens do not take its place.
TEST_F(ImgTool, AClosedStandardStreamTakesNoFileOfTheProgramsPlace) {
  testing::write_file(at("pic"), testing::solid_picture_file(16, 8, 3));
  const std::string words = std::to_string(image_words(16, 8));
  struct Case {
    const char* closed;
    std::string arguments;
  };
  // An opened file takes the lowest free descriptor. With 0, 1 and 2 closed, the input or the
  // picture could land on one of them, and text meant for that stream would end up in the file.
  const std::vector<Case> cases = {
      {"1>&-", "words '" + at("pic").string() + "' 3"},
      {"0<&- 1>&- 2>&-",
       "decode '" + at("pic").string() + "' " + words + " '" + at("out.png").string() + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    // Each case starts without the picture. The check after the loop depends on the decode case
    // being last, as a later case would remove its output here.
    fs::remove(at("out.png"));
    const std::string command =
        "exec '" + std::string(VELOTA_IMG_PATH) + "' " + c.arguments + " " + c.closed;
    const testing::ChildRun run = testing::run_child({"sh", "-c", command});
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  const std::optional<RgbaImage> picture = read_png_rgba(at("out.png"));
  ASSERT_TRUE(picture.has_value()) << "the picture, whole";
  EXPECT_EQ(picture->width, 16);
  EXPECT_EQ(picture->height, 8);
}

TEST_F(ImgTool, TheProgramFailsCleanlyOnAFileThatIsNoPng) {
  // The first byte is the right start of a PNG signature and the second is wrong, so the file is
  // neither empty nor short when it is turned down.
  testing::write_file(at("not.png"), std::string(1000, '\x89'));
  const std::string command = std::string(VELOTA_IMG_PATH) + " encode '" + at("not.png").string() +
                              "' '" + at("x").string() + "' 2>'" + at("err").string() + "'";
  EXPECT_EQ(testing::run_child({"sh", "-c", command}).exit_code, 1);
  EXPECT_EQ(slurp(at("err")).rfind("velota-img: ", 0), 0u);
}
#endif

}  // namespace
}  // namespace velota::img
