// F12's screenshots: the picture at the monitor's 4:3 shape, crisp; the
// folder they go to; their names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hosts/desktop/screenshot_picture.h"
#include "hosts/desktop/screenshots.h"
#include "tests/support/file_system.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;

// Follows a screenshot from the kept picture to the file on disk: scaling to 4:3, choosing the
// folder, naming, and saving without overwriting. The made-up frame encodes each pixel's row in
// its colour index, so a scaled pixel can be traced to its source. The saving tests share one
// fixed time, which forces every save to compete for the same names. They build the expected paths
// with screenshot_name itself, whose format a test of its own pins down.
KeptPicture frame_of(int width, int height, int colours) {
  KeptPicture frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(width * height));
  // Each row a colour of its own, so the rows can be followed.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The right half is one index ahead of the left, so a sideways shift shows too. At 320x200
      // with 256 colours the last row holds 199 on the left and 200 on the right, hence the 201
      // palette entries expected below. The width must be at least 2, or this divides by zero.
      frame.pixels[static_cast<std::size_t>(y * width + x)] =
          static_cast<std::uint8_t>((y + x / (width / 2)) % colours);
    }
  }
  for (int i = 0; i < 256; ++i) {
    // Red equals the index, so an entry that moved within the palette is noticed.
    frame.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 7, 9};
  }
  return frame;
}

TEST(DesktopScreenshot, ThePictureIsFourByThreeAtAWholeWidthFactor) {
  struct Case {
    int w, h, colours;
    int out_w, out_h, palette_entries;  // up to the highest index used
  };
  // 640 doubles to 1280 and 320 goes four times into it, both giving 960 rows; 2000 is kept as it
  // is and gives 1500.
  for (const Case& c : {Case{640, 350, 16, 1280, 960, 16}, Case{320, 200, 256, 1280, 960, 201},
                        Case{2000, 100, 3, 2000, 1500, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const KeptPicture frame = frame_of(c.w, c.h, c.colours);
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
      // The source row under the middle of output row y, in whole numbers. For 350 rows shown as
      // 960, y = 2 gives 1750 / 1920 = 0 and y = 3 gives 2450 / 1920 = 1, so row 0 is shown three
      // times.
      const int row = (2 * y + 1) * c.h / (2 * c.out_h);
      ASSERT_GE(row, last_row);
      last_row = row;
      ++shown[static_cast<std::size_t>(row)];
      // A step of 7 saves comparisons and still meets each column within a widened pixel, as 7
      // shares no divisor with the factors 2 and 4.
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
  EXPECT_EQ(crisp_four_by_three(KeptPicture{}).width, 0) << "the text mode has no picture";
}

// A folder named by the variable or by the file counts only if it exists; otherwise the search
// goes on to the next source, ending at home and then the current folder.
TEST(DesktopScreenshot, ThePicturesFolderOfTheDesktopElseHome) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names the Pictures folder itself (a known folder), not user-dirs.dirs";
#endif
  testing::TempDir root;
  const fs::path home = root.path() / "home";
  const fs::path pictures = home / "Bilder";
  const fs::path other = root.path() / "shots";
  fs::create_directories(pictures);
  fs::create_directories(other);
  fs::create_directories(home / ".config");
  fs::create_directories(root.path() / "cfg");
  // $HOME in the file has to become the home passed as an argument. The folder's name is not the
  // English one, so guessing "Pictures" would not pass.
  testing::write_file(home / ".config" / "user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  testing::write_file(root.path() / "cfg" / "user-dirs.dirs",
                      "XDG_PICTURES_DIR=\"" + other.string() + "\"\n");
  // The cases keep bare pointers into these strings, so the strings must outlive them.
  const std::string h = home.string(), o = other.string(), cfg = (root.path() / "cfg").string();
  const std::string missing = (root.path() / "nowhere").string();
  struct Case {
    const char* name;
    const char* pictures_env;
    const char* config_home;
    const char* home;
    fs::path expected;
  };
  // With XDG_CONFIG_HOME set to a missing folder the answer is home, although ~/.config holds a
  // usable file: the variable replaces that folder and does not merely come before it.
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

// tm counts years from 1900 and months from 0, so 11 is December. The one-digit hour, minute and
// second show that the name pads them with zeros.
std::tm eight_oh_five_nine() {
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 11;
  at.tm_mday = 24;
  at.tm_hour = 8;
  at.tm_min = 5;
  at.tm_sec = 9;
  return at;
}

std::string name_of(int number) {
  return screenshot_name("/p", eight_oh_five_nine(), number).filename().string();
}

// A file that cannot be opened reads as an empty string, which then fails the comparison with the
// expected text.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Number 1 is the plain name; a suffix starts at 2 and is neither padded nor capped at three
// digits.
TEST(DesktopScreenshot, NamedByDateAndTime) {
  EXPECT_EQ(screenshot_name("/p", eight_oh_five_nine(), 1),
            fs::path("/p/velota-2026-12-24-080509.png"));
  EXPECT_EQ(name_of(2), "velota-2026-12-24-080509-2.png");
  EXPECT_EQ(name_of(1000), "velota-2026-12-24-080509-1000.png");
}

// What the folder holds already under the names of that second: the
// picture takes the first name nothing holds, and what is there (a file, a
// link and what it leads to, a link to nothing) stays as it was.
TEST(DesktopScreenshot, SavedUnderTheFirstFreeNameWithoutTouchingWhatIsThere) {
  enum class Held { file, link_to_outside, dangling_link };
  struct Case {
    const char* name;
    int taken;  // names 1..taken are held
    Held last;  // by what the last of them is held
    int expected;
  };
  const std::vector<Case> cases = {
      {"an empty folder", 0, Held::file, 1},
      {"the plain name taken", 1, Held::file, 2},
      {"two taken", 2, Held::file, 3},
      {"999 taken, the last a link to a file outside", 999, Held::link_to_outside, 1000},
      {"the next name a link to nothing", 1, Held::dangling_link, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.last != Held::file && !testing::kLinksCanBeMade) continue;
    testing::TempDir dir;
    const fs::path folder = dir.path() / "pictures";
    fs::create_directories(folder);
    const fs::path outside = dir.path() / "notes.txt";
    testing::write_file(outside, "not a picture");
    const fs::path nowhere = dir.path() / "made-through-a-link.png";
    for (int n = 1; n <= c.taken; ++n) {
      const fs::path path = screenshot_name(folder, eight_oh_five_nine(), n);
      if (n < c.taken || c.last == Held::file) testing::write_file(path, "earlier");
      if (n == c.taken && c.last == Held::link_to_outside) testing::make_symlink(outside, path);
      // A check that follows links would call this name free, and writing to it would then create
      // the file the link points to.
      if (n == c.taken && c.last == Held::dangling_link) testing::make_symlink(nowhere, path);
    }
    // And a link to nothing under the name after the first free one.
    const bool linked = testing::make_symlink(
        nowhere, screenshot_name(folder, eight_oh_five_nine(), c.expected + 1));
    std::string error;
    const std::optional<fs::path> saved =
        save_under_free_name(folder, eight_oh_five_nine(), bytes_of("PNG!"), &error);
    ASSERT_TRUE(saved.has_value()) << error;
    EXPECT_EQ(*saved, screenshot_name(folder, eight_oh_five_nine(), c.expected));
    EXPECT_FALSE(fs::is_symlink(*saved));
    EXPECT_EQ(read_file(*saved), "PNG!");
    EXPECT_EQ(read_file(outside), "not a picture");
    EXPECT_FALSE(fs::exists(nowhere)) << "created through a link";
    for (int n = 1; n < c.expected; ++n) {
      const fs::path path = screenshot_name(folder, eight_oh_five_nine(), n);
      // Links are passed over here because what they lead to has been checked above.
      if (!fs::is_symlink(path)) {
        EXPECT_EQ(read_file(path), "earlier");
      }
    }
    // The names held, the new picture and, if it could be made, the extra link: 999 + 2 = 1001 in
    // the longest case. A temporary file left behind would raise the count.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, static_cast<std::size_t>(c.taken) + (linked ? 2 : 1))
        << "nothing else left there";
  }
}

// Instances saving in the same second: every picture gets a name of its own.
TEST(DesktopScreenshot, SavesAtOnceInTheSameSecondLoseNoPicture) {
  testing::TempDir dir;
  constexpr int kSavers = 4, kEach = 25;
  std::vector<std::thread> savers;
  // Each thread appends to its own list, and the outer vector has its full size before they start,
  // so no lock is needed.
  std::vector<std::vector<fs::path>> saved(kSavers);
  for (int s = 0; s < kSavers; ++s) {
    // s is copied because the loop goes on changing it while the threads run.
    savers.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) {
        std::string error;
        // Each text is unique, so a picture overwritten by another saver is found out when it is
        // read back.
        const std::string text = std::to_string(s) + "/" + std::to_string(i);
        if (const auto path =
                save_under_free_name(dir.path(), eight_oh_five_nine(), bytes_of(text), &error)) {
          saved[static_cast<std::size_t>(s)].push_back(*path);
        }
      }
    });
  }
  for (std::thread& saver : savers) saver.join();
  std::set<fs::path> names;
  for (int s = 0; s < kSavers; ++s) {
    // A failed save adds no path, so it shows here as a short list; this must hold before the
    // lists are indexed below.
    ASSERT_EQ(saved[static_cast<std::size_t>(s)].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) {
      const fs::path& path = saved[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)];
      names.insert(path);
      EXPECT_EQ(read_file(path), std::to_string(s) + "/" + std::to_string(i));
    }
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kSavers * kEach));
}

}  // namespace
}  // namespace velota
