// The window as the desktop around it sees it, under Xvfb with openbox: its
// size on a screen smaller than asked for, and the class by which a dock
// knows it for the game's menu entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kWindowLimit = 20s;
constexpr auto kEndLimit = 10s;

std::unique_ptr<testing::ChildProcess> start(const testing::TempDir& dir,
                                             const std::vector<std::string>& options) {
  std::vector<std::string> argv = {VELOTA_DESKTOP_PATH};
  argv.insert(argv.end(), options.begin(), options.end());
  return std::make_unique<testing::ChildProcess>(
      argv,
      testing::desktop_environment(
          dir.path(), {{"SDL_AUDIODRIVER", "dummy"}, {"VELOTA_DATA", dir.path().string()}}),
      dir.path(), "velota");
}

void end(testing::ChildProcess& velota) { testing::end_by_ctrl_c(velota, kEndLimit); }

// An 800x600 screen: a window asked for larger is no larger than the
// screen, and standard error says why it is smaller than asked.
TEST(DesktopWindowX11, AWindowLargerThanTheScreenIsCutToItAndSaysSo) {
  testing::XSession x(true, "800x600x24");
  ASSERT_EQ(x.problem(), "");
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  struct Case {
    const char* window;
    bool cut;
  };
  for (const Case c : {Case{"16384x16384", true}, Case{"1000x500", true}, Case{"640x480", false}}) {
    SCOPED_TRACE(c.window);
    auto velota = start(dir, {"--window", c.window});
    const auto size = testing::game_window_size(velota->pid(), kWindowLimit);
    ASSERT_TRUE(size.has_value()) << velota->err();
    EXPECT_LE(size->first, 800);
    EXPECT_LE(size->second, 600);
    if (!c.cut) {
      EXPECT_EQ(*size, std::make_pair(640, 480));
    }
    end(*velota);
    EXPECT_EQ(velota->err().find("does not fit the screen") != std::string::npos, c.cut)
        << velota->err();
  }
}

// The menu entry, as the package installs it.
const fs::path kDesktopEntry =
    fs::path(__FILE__).parent_path() / "../../../packaging/org.velota.Velota.desktop";

std::string startup_wm_class() {
  std::ifstream in(kDesktopEntry);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("StartupWMClass=")) return line.substr(15);
  }
  return {};
}

// A dock groups a running program under the menu entry whose id (the file's
// name) or StartupWMClass is the window's class: both are the desktop id. A
// class the player set for SDL stays theirs.
TEST(DesktopWindowX11, TheWindowsClassIsTheMenuEntrysId) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  const std::string id = kDesktopEntry.stem().string();
  ASSERT_EQ(id, "org.velota.Velota");
  EXPECT_EQ(startup_wm_class(), id);
  struct Case {
    const char* players_class;
    std::string expected;
  };
  for (const Case& c :
       {Case{nullptr, "\"" + id + "\", \"" + id + "\""}, Case{"mine", "\"mine\", \"mine\""}}) {
    SCOPED_TRACE(c.players_class ? c.players_class : "none");
    if (c.players_class) setenv("SDL_VIDEO_X11_WMCLASS", c.players_class, 1);
    auto velota = start(dir, {});
    unsetenv("SDL_VIDEO_X11_WMCLASS");
    const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
    ASSERT_TRUE(window.has_value()) << velota->err();
    const std::optional<std::string> wm_class =
        testing::run_command({"xprop", "-id", *window, "WM_CLASS"});
    ASSERT_TRUE(wm_class.has_value());
    EXPECT_EQ(*wm_class, "WM_CLASS(STRING) = " + c.expected + "\n");
    end(*velota);
  }
}

}  // namespace
}  // namespace velota
