// F12's screenshots: the picture at the monitor's 4:3 shape, crisp; the
// folder they go to; their names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "hosts/desktop/screenshot_picture.h"
#include "hosts/desktop/screenshots.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;

Frame frame_of(int width, int height, int colours) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(width * height));
  // Each row a colour of its own, so the rows can be followed.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.pixels[static_cast<std::size_t>(y * width + x)] =
          static_cast<std::uint8_t>((y + x / (width / 2)) % colours);
    }
  }
  for (int i = 0; i < 256; ++i) {
    frame.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 7, 9};
  }
  return frame;
}

TEST(DesktopScreenshot, ThePictureIsFourByThreeAtAWholeWidthFactor) {
  struct Case {
    int w, h, colours;
    int out_w, out_h, palette_entries;  // up to the highest index used
  };
  for (const Case& c : {Case{640, 350, 16, 1280, 960, 16}, Case{320, 200, 256, 1280, 960, 201},
                        Case{2000, 100, 3, 2000, 1500, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const Frame frame = frame_of(c.w, c.h, c.colours);
    const IndexedPicture picture = crisp_four_by_three(frame);
    ASSERT_EQ(picture.width, c.out_w);
    ASSERT_EQ(picture.height, c.out_h);
    ASSERT_EQ(picture.indices.size(), static_cast<std::size_t>(c.out_w * c.out_h));
    EXPECT_EQ(picture.palette.size(), static_cast<std::size_t>(3 * c.palette_entries));
    EXPECT_EQ(picture.palette[3 * 2], 2);
    EXPECT_EQ(picture.palette[3 * 2 + 1], 7);
    const int factor = c.out_w / c.w;
    // Every output pixel is its source pixel, rows in order, each source
    // row shown 2 or 3 times (never dropped) when the output is taller.
    std::vector<int> shown(static_cast<std::size_t>(c.h), 0);
    int last_row = -1;
    for (int y = 0; y < c.out_h; ++y) {
      const int row = (2 * y + 1) * c.h / (2 * c.out_h);
      ASSERT_GE(row, last_row);
      last_row = row;
      ++shown[static_cast<std::size_t>(row)];
      for (int x = 0; x < c.out_w; x += 7) {
        ASSERT_EQ(picture.indices[static_cast<std::size_t>(y * c.out_w + x)],
                  frame.pixels[static_cast<std::size_t>(row * c.w + x / factor)])
            << x << "," << y;
      }
    }
    if (c.out_h >= c.h) {
      for (int times : shown) EXPECT_GE(times, c.out_h / c.h);
    }
  }
  EXPECT_EQ(crisp_four_by_three(Frame{}).width, 0) << "the text mode has no picture";
}

TEST(DesktopScreenshot, ThePicturesFolderOfTheDesktopElseHome) {
  testing::TempDir root;
  const fs::path home = root.path() / "home";
  const fs::path pictures = home / "Bilder";
  const fs::path other = root.path() / "shots";
  fs::create_directories(pictures);
  fs::create_directories(other);
  fs::create_directories(home / ".config");
  fs::create_directories(root.path() / "cfg");
  testing::write_file(home / ".config" / "user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  testing::write_file(root.path() / "cfg" / "user-dirs.dirs",
                      "XDG_PICTURES_DIR=\"" + other.string() + "\"\n");
  const std::string h = home.string(), o = other.string(), cfg = (root.path() / "cfg").string();
  const std::string missing = (root.path() / "nowhere").string();
  struct Case {
    const char* name;
    const char* pictures_env;
    const char* config_home;
    const char* home;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"user-dirs.dirs under ~/.config", nullptr, nullptr, h.c_str(), pictures},
      {"user-dirs.dirs under XDG_CONFIG_HOME", nullptr, cfg.c_str(), h.c_str(), other},
      {"XDG_PICTURES_DIR set", o.c_str(), nullptr, h.c_str(), other},
      {"XDG_PICTURES_DIR missing: the file's", missing.c_str(), nullptr, h.c_str(), pictures},
      {"no user-dirs.dirs: home", nullptr, missing.c_str(), h.c_str(), home},
      {"nothing at all: here", nullptr, nullptr, nullptr, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pictures_folder(c.pictures_env, c.config_home, c.home), c.expected);
  }
  fs::remove_all(pictures);
  EXPECT_EQ(pictures_folder(nullptr, nullptr, h.c_str()), home) << "the named folder is gone";
}

TEST(DesktopScreenshot, NamedByDateAndTimeWithoutOverwriting) {
  testing::TempDir dir;
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 11;
  at.tm_mday = 24;
  at.tm_hour = 8;
  at.tm_min = 5;
  at.tm_sec = 9;
  EXPECT_EQ(screenshot_path(dir.path(), at), dir.path() / "velota-2026-12-24-080509.png");
  testing::write_file(dir.path() / "velota-2026-12-24-080509.png", "");
  EXPECT_EQ(screenshot_path(dir.path(), at), dir.path() / "velota-2026-12-24-080509-2.png");
  testing::write_file(dir.path() / "velota-2026-12-24-080509-2.png", "");
  EXPECT_EQ(screenshot_path(dir.path(), at), dir.path() / "velota-2026-12-24-080509-3.png");
}

}  // namespace
}  // namespace velota
