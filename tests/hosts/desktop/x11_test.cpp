// velota in a real window: Xvfb with openbox as the window manager, the
// program started as a player starts it, looked at with xdotool and
// ImageMagick's import. The settings file is read from a configuration
// folder of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/png/png_io.h"
#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

constexpr auto kWindowLimit = 20s;
constexpr auto kEndLimit = 10s;

class DesktopX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(x.problem(), "");
    testing::write_game_data(data.path());
    fs::create_directories(config.path() / "velota");
  }

  void write_settings(const std::string& text) {
    testing::write_file(config.path() / "velota" / "velota.conf", text);
  }

  // velota in the data directory, with no sound device.
  std::unique_ptr<testing::ChildProcess> start(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {VELOTA_DESKTOP_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<testing::ChildProcess>(
        argv, testing::desktop_environment(config.path(), {{"SDL_AUDIODRIVER", "dummy"}}),
        data.path(), "velota");
  }

  // The window's picture once the game has drawn into it.
  std::optional<RgbaImage> capture(const std::string& window) {
    const fs::path shot = data.path() / "window.png";
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (testing::run_command({"import", "-window", window, shot.string()})) {
        std::optional<RgbaImage> image = read_png_rgba(shot);
        if (image && colours(*image).size() > 2) return image;
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  static std::set<std::uint32_t> colours(const RgbaImage& image) {
    std::set<std::uint32_t> found;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      found.insert(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]);
    }
    return found;
  }

  static void end(testing::ChildProcess& velota) { testing::end_by_ctrl_c(velota, kEndLimit); }

  testing::XSession x;
  testing::TempDir data;
  testing::TempDir config;
};

// Nearest-neighbour scaling keeps the 16 colours of the 640x350 page; the
// filter that brings the rows to the exact size blends neighbours.
TEST_F(DesktopX11, SharpInTheSettingsFileGivesThePictureOfSharpOnTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string settings;
    bool sharp;
  };
  const std::vector<Case> cases = {
      {"--sharp", {"--sharp"}, "", true},
      {"sharp = yes", {}, "sharp = yes\n", true},
      {"neither", {}, "", false},
      {"the command line wins", {"--no-sharp"}, "sharp = yes\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_settings(c.settings);
    auto velota = start(c.options);
    const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
    ASSERT_TRUE(window.has_value()) << velota->err();
    const std::optional<RgbaImage> picture = capture(*window);
    ASSERT_TRUE(picture.has_value());
    const std::size_t count = colours(*picture).size();
    if (c.sharp) {
      EXPECT_LE(count, 17u) << "16 colours and the black around the picture";
    } else {
      EXPECT_GT(count, 17u) << "blended rows";
    }
    EXPECT_EQ(velota->err(), "") << "nothing to warn about";
    end(*velota);
  }
}

TEST_F(DesktopX11, ABadSettingsLineWarnsOnceAndTheGameStarts) {
  write_settings("# mine\nsharp = yes\nvolume = loud\nscale = 1\n");
  auto velota = start({});
  const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
  ASSERT_TRUE(window.has_value()) << velota->err();
  EXPECT_EQ(testing::window_size(*window), std::pair(640, 480)) << "the good lines are taken";
  ASSERT_TRUE(capture(*window).has_value());
  const std::string file = (config.path() / "velota" / "velota.conf").string();
  EXPECT_EQ(velota->err(), "velota: " + file +
                               ":3: volume wants a whole number from 0 to 100, not 'loud'; "
                               "line skipped\n");
  end(*velota);
}

TEST_F(DesktopX11, TheWindowTakesTheSizeAskedFor) {
  struct Case {
    std::vector<std::string> options;
    std::string settings;
    std::pair<int, int> size;
  };
  const std::vector<Case> cases = {
      {{}, "", {1280, 960}},
      {{"--scale", "1"}, "", {640, 480}},
      {{"--window", "800x500"}, "", {800, 500}},
      {{}, "window = 720x540\n", {720, 540}},
      {{"--scale=1"}, "window = 720x540\n", {640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " " + c.settings);
    write_settings(c.settings);
    auto velota = start(c.options);
    const auto size = testing::game_window_size(velota->pid(), kWindowLimit);
    ASSERT_TRUE(size.has_value()) << velota->err();
    EXPECT_EQ(*size, c.size);
    end(*velota);
  }
}

TEST_F(DesktopX11, F12SavesThePictureAtFourByThreeAndSaysWhere) {
  const fs::path pictures = config.path() / "Pictures";
  fs::create_directories(pictures);
  std::vector<std::string> argv = {VELOTA_DESKTOP_PATH};
  testing::ChildProcess velota(argv,
                               {{"SDL_AUDIODRIVER", "dummy"},
                                {"ASAN_OPTIONS", "fast_unwind_on_malloc=0"},
                                {"LSAN_OPTIONS", "suppressions=" VELOTA_LEAK_SUPPRESSIONS},
                                {"XDG_CONFIG_HOME", config.path().string()},
                                {"XDG_PICTURES_DIR", pictures.string()},
                                {"HOME", config.path().string()}},
                               data.path(), "velota");
  const std::optional<std::string> window = testing::find_window(velota.pid(), kWindowLimit);
  ASSERT_TRUE(window.has_value()) << velota.err();
  ASSERT_TRUE(capture(*window).has_value());
  ASSERT_TRUE(testing::run_command({"xdotool", "windowactivate", "--sync", *window}));
  ASSERT_TRUE(testing::run_command({"xdotool", "key", "F12"}));
  for (int i = 0; i < 200 && velota.err().find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(pictures)) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(velota.err(), "velota: screenshot saved to " + saved[0].string() + "\n");
  EXPECT_THAT(saved[0].filename().string(),
              ::testing::MatchesRegex("velota-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.png"));
  const std::optional<RgbaImage> shot = read_png_rgba(saved[0]);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->width, 1280);
  EXPECT_EQ(shot->height, 960);
  EXPECT_LE(colours(*shot).size(), 16u) << "crisp: the page's colours only";
  end(velota);
}

// As if the window manager or another program took the window away: the
// game ends as closing it does.
TEST_F(DesktopX11, AWindowDestroyedFromOutsideEndsTheGameWithZero) {
  auto velota = start({});
  const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
  ASSERT_TRUE(window.has_value()) << velota->err();
  ASSERT_TRUE(capture(*window).has_value());
  ASSERT_TRUE(testing::run_command({"xdotool", "windowclose", *window}));
  const std::optional<int> code = velota->ended_within(kEndLimit);
  ASSERT_TRUE(code.has_value()) << "still running without its window";
  EXPECT_EQ(*code, 0) << velota->err();
  EXPECT_THAT(velota->err(), Not(HasSubstr("X Error")));
  EXPECT_EQ(velota->out(), "") << "no failure report";
}

// A region of a window's pixels from xwd's dump (its header, its colours,
// then the rows), as bytes to compare.
std::string xwd_region(const std::string& dump, int x, int y, int w, int h) {
  const auto field = [&](int i) {
    const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * i;
    return static_cast<std::size_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  if (dump.size() < 100) return {};
  const std::size_t start = field(0) + field(19) * 12;
  const std::size_t bytes_per_pixel = field(11) / 8, bytes_per_line = field(12);
  std::string region;
  for (int row = y; row < y + h; ++row) {
    const std::size_t at = start + static_cast<std::size_t>(row) * bytes_per_line +
                           static_cast<std::size_t>(x) * bytes_per_pixel;
    if (at + w * bytes_per_pixel > dump.size()) return {};
    region.append(dump, at, w * bytes_per_pixel);
  }
  return region;
}

// Whether a region holds anything but black (4 bytes a pixel; the byte
// above blue, red and green is whatever the server keeps there, and differs
// from row to row of the black page the game shows before its first scene).
bool drawn(const std::string& region) {
  for (std::size_t i = 0; i + 4 <= region.size(); i += 4) {
    if (region[i] != 0 || region[i + 1] != 0 || region[i + 2] != 0) return true;
  }
  return false;
}

// velota in a bare X server (no window manager), with no sound device.
std::unique_ptr<testing::ChildProcess> start_bare(const testing::TempDir& data,
                                                  const std::vector<std::string>& options) {
  std::vector<std::string> argv = {VELOTA_DESKTOP_PATH};
  argv.insert(argv.end(), options.begin(), options.end());
  return std::make_unique<testing::ChildProcess>(
      argv, testing::desktop_environment(data.path(), {{"SDL_AUDIODRIVER", "dummy"}}), data.path(),
      "velota");
}

// Inside the boxes of "SCORE: 0" and "LIVES: 10", in a window of 1280x960
// divided by `shrink` (the road around them scrolls from frame to frame).
std::string status_corner(const std::string& dump, int shrink) {
  return xwd_region(dump, 950 / shrink, 812 / shrink, 120 / shrink, 24 / shrink) +
         xwd_region(dump, 950 / shrink, 850 / shrink, 130 / shrink, 22 / shrink);
}

// The status corner of velota's window, and the window. SDL may make the
// window anew once it has chosen how to draw, and a busy machine may show
// a window before the game has drawn, or lay out a frame before the
// window's size has settled: the corner looked at is the one that two
// looks in a row at the same window agree on.
std::pair<std::string, std::string> settled_corner(const testing::ChildProcess& velota,
                                                   int shrink) {
  std::optional<std::string> window, settled;
  std::string last;
  for (int attempt = 0; attempt < 100 && !settled; ++attempt) {
    const std::optional<std::string> seen = testing::find_window(velota.pid(), kWindowLimit);
    const std::optional<std::string> dump =
        seen ? testing::run_command({"xwd", "-silent", "-id", *seen}) : std::nullopt;
    const std::string now = dump ? status_corner(*dump, shrink) : std::string{};
    if (seen == window && drawn(now) && now == last) settled = now;
    window = seen;
    last = now;
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(settled.has_value()) << velota.err();
  return {settled.value_or(""), window.value_or("")};
}

// A bare X server, no window manager: full screen cannot grow the window,
// and the picture must be laid out for the window as it is, not for the
// display. The score and lives at the bottom right stand where a window
// of that size shows them.
TEST(DesktopBareX11, FullScreenWithoutAWindowManagerLaysOutForTheRealWindow) {
  testing::XSession bare(/*window_manager=*/false);
  ASSERT_EQ(bare.problem(), "");
  testing::TempDir data;
  testing::write_game_data(data.path());
  const auto corner_of = [&](const std::vector<std::string>& options) -> std::string {
    const std::unique_ptr<testing::ChildProcess> velota = start_bare(data, options);
    const auto [corner, window] = settled_corner(*velota, 1);
    EXPECT_EQ(testing::window_size(window), std::pair(1280, 960));
    testing::end_by_ctrl_c(*velota, kEndLimit);
    return corner;
  };
  const std::string windowed = corner_of({});
  const std::string full = corner_of({"--fullscreen"});
  ASSERT_FALSE(windowed.empty());
  EXPECT_TRUE(full == windowed) << "the status corner is laid out for another size";
}

// The window system's size is learnt once and again after every change:
// a window made larger from outside is laid out as one opened that size.
TEST(DesktopBareX11, AWindowResizedFromOutsideIsLaidOutForItsNewSize) {
  testing::XSession bare(/*window_manager=*/false);
  ASSERT_EQ(bare.problem(), "");
  testing::TempDir data;
  testing::write_game_data(data.path());
  std::string opened;
  {
    const std::unique_ptr<testing::ChildProcess> velota = start_bare(data, {});
    opened = settled_corner(*velota, 1).first;
    testing::end_by_ctrl_c(*velota, kEndLimit);
  }
  ASSERT_FALSE(opened.empty());
  const std::unique_ptr<testing::ChildProcess> velota = start_bare(data, {"--window", "640x480"});
  const std::string window = settled_corner(*velota, 2).second;
  // All of it on the screen: what is off it holds no pixels to look at.
  ASSERT_TRUE(testing::run_command({"xdotool", "windowmove", window, "0", "0"}));
  ASSERT_TRUE(testing::run_command({"xdotool", "windowsize", window, "1280", "960"}));
  const auto [resized, after] = settled_corner(*velota, 1);
  EXPECT_EQ(testing::window_size(after), std::pair(1280, 960));
  EXPECT_TRUE(resized == opened) << "the status corner is laid out for another size";
  testing::end_by_ctrl_c(*velota, kEndLimit);
}

}  // namespace
}  // namespace velota
