// The runner's writers and its command line: JSON numbers and lines, frame
// lists, WAV files and the options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sim/bad_input.h"
#include "hosts/sim/driver.h"
#include "hosts/sim/frame_set.h"
#include "hosts/sim/json_lines.h"
#include "hosts/sim/options.h"
#include "hosts/sim/screens.h"
#include "hosts/sim/wav.h"
#include "lib/png/png_io.h"
#include "tests/support/game_data.h"

namespace velota::sim {
namespace {

using ::testing::HasSubstr;

// These tests call the runner's writers and option parser directly, without playing a game.
// Numbers, JSON lines and frame lists are compared as values, while WAV and PNG output goes to a
// temporary directory and is read back, byte by byte or through the PNG reader. file_bytes and
// le32 serve the WAV checks, and parse serves the option checks. Between the two sit the machine
// options, where a parsed SimOptions decides what the simulated machine keeps in memory.
TEST(JsonNumberTest, RealsAreTheShortestTextThatReadsBackTheSame32BitValue) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.05f, "0.05"},         {0.1f, "0.1"},    {0.15f, "0.15"},   {0.18f, "0.18"},
      {0.25f, "0.25"},         {0.0f, "0"},      {-0.0f, "-0"},     {2500.0f, "2500"},
      {43200.23f, "43200.23"}, {1e-5f, "1e-05"}, {-0.03f, "-0.03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_number(c.value), c.text);
    // Reading back proves no precision was lost, but -0 == 0 holds for floats, so only the text
    // comparison above checks the sign of -0.
    EXPECT_EQ(std::stof(json_number(c.value)), c.value) << c.text;
  }
  // The double nearest 0.1 is not the float nearest it: the float's own text.
  EXPECT_EQ(json_number(static_cast<float>(0.1)), "0.1");
  // JSON has no literal for infinity or NaN, so null keeps the line parseable.
  EXPECT_EQ(json_number(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(json_number(std::numeric_limits<float>::quiet_NaN()), "null");
}

TEST(JsonLineTest, FieldsInOrderWithArraysAndStrings) {
  const std::array<std::int16_t, 4> shots{0, -19, 400, 0};
  // The argument's type picks the form: 5.0f comes out as 5, an array as a bracketed list, and
  // 16777215 with all its digits.
  const std::string line = JsonLine()
                               .add("frame", 12)
                               .add("player_x", std::int16_t{-19})
                               .add("score", 5.0f)
                               .add("shot_x", shots)
                               .add("random_state", std::uint32_t{16777215})
                               .add("end", "won")
                               .finish();
  EXPECT_EQ(line,
            "{\"frame\":12,\"player_x\":-19,\"score\":5,\"shot_x\":[0,-19,400,0],"
            "\"random_state\":16777215,\"end\":\"won\"}\n");
  EXPECT_EQ(JsonLine().finish(), "{}\n");
  EXPECT_EQ(json_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

TEST(FrameSetTest, ListsOfFramesAndRanges) {
  // The ranges are out of order and two overlap: 1-10 and 8-12 together cover 1 to 12, so 11 and
  // 12 belong to the set and 13 does not.
  const FrameSet set = FrameSet::parse("2000-2005,1-10,400,8-12");
  for (int frame : {1, 5, 10, 11, 12, 400, 2000, 2005}) EXPECT_TRUE(set.contains(frame)) << frame;
  for (int frame : {0, 13, 399, 401, 1999, 2006}) EXPECT_FALSE(set.contains(frame)) << frame;
  // Frames count from 1, so 0 is refused, and so are empty items, backward ranges and blanks.
  for (const char* bad : {"", ",", "1,", "0", "3-2", "a", "1-b", "1--2", " 1"}) {
    EXPECT_THROW(FrameSet::parse(bad), BadInput) << bad;
  }
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, which the size check then catches.
std::vector<char> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the value from the highest byte down: 80 BB 00 00 gives 0xBB80, which is 48000. The cast
// matters where char is signed, since a byte such as 0x80 would otherwise spread its sign over the
// upper bits. The caller must make sure four bytes exist at `at`.
std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

TEST(WavTest, MonoSixteenBitPcmWithItsSizes) {
  velota::testing::TempDir dir;
  const auto path = dir.path() / "out.wav";
  // More samples than one block, so the blocks must follow one another.
  const std::int64_t count = 48000 + 3;
  std::int16_t next = -5;
  // The counter lives outside the lambda, so it runs on from block to block, and a skipped or
  // repeated block would change the last sample.
  ASSERT_TRUE(write_wav(path, 48000, count, [&](std::span<std::int16_t> block) {
    for (std::int16_t& s : block) s = next++;
  }));
  const std::vector<char> b = file_bytes(path);
  ASSERT_EQ(b.size(), 44u + 2 * count);
  EXPECT_EQ(std::string(b.data(), 4), "RIFF");
  // The RIFF size leaves out its own eight leading bytes: 44 - 8 = 36, plus two bytes a sample,
  // makes 96042 here.
  EXPECT_EQ(le32(b, 4), 36u + 2 * count);
  EXPECT_EQ(std::string(b.data() + 8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  // Two neighbouring 16-bit fields are read as one 32-bit value, the first field in the low half.
  EXPECT_EQ(le32(b, 20), 1u | 1u << 16);   // PCM, mono
  EXPECT_EQ(le32(b, 24), 48000u);          // sample rate
  EXPECT_EQ(le32(b, 28), 96000u);          // bytes a second
  EXPECT_EQ(le32(b, 32), 2u | 16u << 16);  // 2 bytes a frame, 16 bits
  EXPECT_EQ(std::string(b.data() + 36, 4), "data");
  EXPECT_EQ(le32(b, 40), 2u * count);
  // Samples little-endian: -5 first, then on across the block boundary.
  EXPECT_EQ(static_cast<std::uint8_t>(b[44]), 0xFB);
  EXPECT_EQ(static_cast<std::uint8_t>(b[45]), 0xFF);
  std::int16_t last;
  std::memcpy(&last, b.data() + b.size() - 2, 2);
  // The counter wraps on the way: -5 + 48002 is 47997, which as a 16-bit value is -17539.
  EXPECT_EQ(last, static_cast<std::int16_t>(-5 + count - 1));

  // The parent directory does not exist, and the writer reports that by returning false.
  EXPECT_FALSE(write_wav(dir.path() / "no" / "such.wav", 48000, 1, [](auto) {}));
}

TEST(WavTest, TheLengthOfALongRunIsExactAndTooMuchSoundIsRefused) {
  struct Case {
    std::int64_t nanoseconds;
    std::int64_t samples;
  } cases[] = {
      {0, 0},
      {1, 1},  // rounded up
      {20'833, 1},
      {20'834, 2},
      {1'000'000'000, 48000},
      // Past the 192,000 s where nanoseconds times 48000 leave 64 bits.
      {200'000'000'000'000, 9'600'000'000},
      {400'000'000'000'000 + 1, 19'200'000'001},
      {9'000'000'000'000'000'000, 432'000'000'000'000},
  };
  // One sample lasts 20833.33 ns, so 20833 ns still fits in one sample, while 20834 ns needs a
  // second.
  for (const Case& c : cases) EXPECT_EQ(samples_until(c.nanoseconds, 48000), c.samples);

  velota::testing::TempDir dir;
  const auto path = dir.path() / "long.wav";
  const auto silence = [](std::span<std::int16_t>) {};
  std::string error;
  // One sample over the limit is still 44739 whole seconds, which is why the message shows the
  // same number twice.
  EXPECT_FALSE(write_wav(path, 48000, most_wav_samples() + 1, silence, &error));
  EXPECT_EQ(error, "cannot write " + path.string() +
                       ": 44739 s of sound is more than a WAV file holds (44739 s at 48000 Hz)");
  // The refusal comes without leaving even an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(write_wav(path, 48000, samples_until(200'000'000'000'000, 48000), silence, &error));
  EXPECT_EQ(error, "cannot write " + path.string() +
                       ": 200000 s of sound is more than a WAV file holds (44739 s at 48000 Hz)");
}

TEST(MachineOptionsTest, TheRunKeepsTheSpeakerOnlyForItsSoundAndPicturesForItsScreens) {
  SimOptions options;
  options.start_time = 3600.5;
  options.max_wait = 2.5;
  const SimMachine::Options quiet = machine_options(options);
  EXPECT_EQ(quiet.start_time_of_day, 3600.5);
  // The option is in seconds, the machine counts nanoseconds: 2.5 becomes 2'500'000'000.
  EXPECT_EQ(quiet.max_wait, 2'500'000'000);
  EXPECT_FALSE(quiet.keep_speaker_schedule);
  EXPECT_FALSE(quiet.keep_pictures);
  EXPECT_TRUE(quiet.keys_only_between_frames);
  options.wav_file = "a.wav";
  // Each output switches on only its own storage, so asking for sound must not make the machine
  // keep pictures.
  EXPECT_TRUE(machine_options(options).keep_speaker_schedule);
  EXPECT_FALSE(machine_options(options).keep_pictures);
  options.screens_dir = "shots";
  EXPECT_TRUE(machine_options(options).keep_pictures);
}

TEST(ScreensTest, PixelsTakeThePaletteColours) {
  ShownPicture picture{2, 1, {1, 7}, {Rgb{0, 0, 0}, Rgb{0, 0, 170}}};
  // Index 1 takes the second colour. Index 7 lies past the two-colour palette and becomes black.
  EXPECT_EQ(rgb_pixels(picture), (std::vector<std::uint8_t>{0, 0, 170, 0, 0, 0}));
  // Padding to six digits makes the names sort in frame order.
  EXPECT_EQ(screen_file_name(42), "frame-000042.png");
}

// The screenshots are palette PNGs; read back, they must show exactly the
// colours rgb_pixels gives, whatever the palette's size.
TEST(ScreensTest, PaletteFilesReadBackAsTheirColours) {
  const testing::TempDir dir;
  const auto picture = [](int w, int h, int colours, int highest_index) {
    ShownPicture p{w, h, {}, {}};
    for (int i = 0; i < colours; ++i) {
      // Green is 255 - i, so all colours differ, and none is black: green reaches 0 only at i =
      // 255, where red is 219. Black in the result can therefore only come from an index past the
      // palette.
      p.palette.push_back(Rgb{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>(i * 11)});
    }
    for (int i = 0; i < w * h; ++i) {
      // The i / w term shifts the pattern from row to row, so rows mixed up in the file would
      // show. A highest_index above the palette size yields the indices that have no colour.
      p.pixels.push_back(static_cast<std::uint8_t>((i * 7 + i / w) % (highest_index + 1)));
    }
    return p;
  };
  struct Case {
    const char* what;
    ShownPicture picture;
  };
  const Case cases[] = {
      {"the 16-colour mode", picture(640, 350, 16, 15)},
      {"the 256-colour mode", picture(320, 200, 256, 255)},
      {"indices past the palette show black", picture(33, 5, 16, 40)},
      {"one colour", picture(3, 2, 1, 0)},
      {"no palette at all", picture(4, 4, 0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = dir.path() / "shot.png";
    std::string error;
    ASSERT_TRUE(write_screen(path, c.picture, &error)) << error;
    const std::optional<RgbaImage> back = read_png_rgba(path, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->width, c.picture.width);
    ASSERT_EQ(back->height, c.picture.height);
    std::vector<std::uint8_t> rgb;
    // The reader gives four bytes a pixel. Three are collected for the comparison, and the fourth,
    // alpha, must be opaque.
    for (std::size_t i = 0; i < back->rgba.size(); i += 4) {
      rgb.insert(rgb.end(), back->rgba.begin() + static_cast<std::ptrdiff_t>(i),
                 back->rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
      EXPECT_EQ(back->rgba[i + 3], 255);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing the vectors, 672000 bytes for the
    // 640 by 350 picture.
    EXPECT_TRUE(rgb == rgb_pixels(c.picture));
  }
}

SimOptions parse(std::vector<std::string_view> args) { return parse_options(args); }

TEST(OptionsTest, EveryOptionTakesItsValue) {
  // --keys uses the form with an equals sign and the rest take the next argument, so both
  // spellings are covered.
  const SimOptions o =
      parse({"--data", "d", "--keys=k.txt", "--frames", "400", "--start-time", "3600.5", "--state",
             "s.jsonl", "--tones", "t.jsonl", "--screens", "shots", "--screen-frames", "1-3",
             "--wav", "a.wav", "--max-wait", "2.5"});
  EXPECT_EQ(o.data_dir, std::filesystem::path("d"));
  EXPECT_EQ(o.keys_file, "k.txt");
  EXPECT_EQ(o.frames, 400);
  EXPECT_EQ(o.start_time, 3600.5);
  EXPECT_EQ(o.state_file, "s.jsonl");
  EXPECT_EQ(o.tones_file, "t.jsonl");
  EXPECT_EQ(o.screens_dir, "shots");
  // This has to be an ASSERT, because the next lines dereference the value.
  ASSERT_TRUE(o.screen_frames);
  EXPECT_TRUE(o.screen_frames->contains(3));
  EXPECT_FALSE(o.screen_frames->contains(4));
  EXPECT_EQ(o.wav_file, "a.wav");
  EXPECT_EQ(o.max_wait, 2.5);

  const SimOptions defaults = parse({});
  EXPECT_FALSE(defaults.data_dir.has_value()) << "chosen at start, not the working directory";
  EXPECT_EQ(defaults.start_time, 43200.0);
  EXPECT_EQ(defaults.max_wait, 600.0);
  EXPECT_FALSE(defaults.frames || defaults.keys_file || defaults.screens_dir);
}

TEST(OptionsTest, BadOptionsAreNamed) {
  struct Case {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{"--fast"}, "unknown option '--fast'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "-1"}, "--frames: '-1' is not a frame count"},
      {{"--frames", "0"}, "--frames: '0' is not a frame count"},
      {{"--frames", "ten"}, "--frames: 'ten' is not a frame count"},
      {{"--start-time", "noon"}, "--start-time: 'noon' is not a number of seconds"},
      {{"--start-time", "86400"}, "--start-time: the time of day"},
      {{"--start-time", "-1"}, "--start-time: the time of day"},
      {{"--max-wait", "0"}, "--max-wait: give a positive number"},
      {{"--screen-frames", "1-2"}, "--screen-frames needs --screens"},
      {{"--screens", "d", "--screen-frames", "2-1"}, "--screen-frames: frame range '2-1'"},
      {{"--state="}, "--state: empty path"},
      {{"extra"}, "unexpected argument 'extra'"},
  };
  // Only BadInput is caught, so an exception of another type fails the test as well. The messages
  // are matched in part, which leaves their remaining wording free to change.
  for (const Case& c : cases) {
    try {
      parse_options(c.args);
      ADD_FAILURE() << "accepted: " << c.args[0];
    } catch (const BadInput& bad) {
      EXPECT_THAT(bad.what(), HasSubstr(c.message)) << c.args[0];
    }
  }
}

}  // namespace
}  // namespace velota::sim
