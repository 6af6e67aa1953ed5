// velota on Wayland with no X display and no graphics card: weston on its
// X11 backend in an Xvfb of the test's own (wayland_session.h). The window
// opens full screen, its picture is velota-sim's picture of the same frame
// of the same game (the game's pause holds it still for the screenshot),
// xdotool's keys reach it (Right walks, Escape ends), and nothing on its
// standard error is about a Compose table or the decorations' plugins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/png/png_io.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/wayland_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 960;
constexpr auto kFirstPictureLimit = 30s;
constexpr auto kEndLimit = 15s;

void xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_TRUE(testing::run_command(argv).has_value()) << args.front();
}

// Whether the screenshot, the picture on the whole 4:3 output, shows the
// page's pixels at the centres of their places.
bool shows(const RgbaImage& shot, const RgbaImage& page) {
  for (int y = 0; y < page.height; ++y) {
    const int sy = static_cast<int>((y + 0.5) * shot.height / page.height);
    for (int x = 0; x < page.width; ++x) {
      const int sx = static_cast<int>((x + 0.5) * shot.width / page.width);
      const std::size_t at = (static_cast<std::size_t>(sy) * shot.width + sx) * 4;
      const std::size_t from = (static_cast<std::size_t>(y) * page.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (shot.rgba[at + c] != page.rgba[from + c]) return false;
      }
    }
  }
  return true;
}

// The frames' numbers in the replay's state lines, where the player stood.
std::vector<int> player_positions(const fs::path& state) {
  std::vector<int> positions;
  std::ifstream in(state);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("\"player_x\":");
    if (at != std::string::npos) positions.push_back(std::stoi(line.substr(at + 11)));
  }
  return positions;
}

bool wait_for(testing::ChildProcess& velota, const std::string& text,
              std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (velota.err().find(text) == std::string::npos) {
    if (!velota.running() || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TEST(DesktopWayland, TheWindowDrawsAsTheSimulatorAndTheKeysPlay) {
  testing::WaylandSession wayland(kOutputWidth, kOutputHeight);
  ASSERT_EQ(wayland.problem(), "");
  testing::TempDir data, home;
  testing::write_game_data(data.path());
  const fs::path state = home.path() / "state";
  // Told of each start step, it says when its first picture is on screen.
  testing::ChildProcess velota(
      {VELOTA_DESKTOP_PATH, "--data", data.path().string(), "--sharp", "--fullscreen"},
      wayland.client(testing::desktop_environment(home.path(), {{"SDL_AUDIODRIVER", "dummy"},
                                                                {"XDG_STATE_HOME", state.string()},
                                                                {"VELOTA_TRACE_START", "1"}})),
      home.path(), "velota");
  ASSERT_TRUE(wait_for(velota, "first present", kFirstPictureLimit)) << velota.err();

  // The pause holds the last frame drawn on the screen.
  xdo({"key", "p"});
  std::this_thread::sleep_for(1500ms);
  const std::optional<fs::path> shot_file = wayland.screenshot(home.path());
  ASSERT_TRUE(shot_file.has_value());
  xdo({"key", "p"});
  xdo({"keydown", "Right"});
  std::this_thread::sleep_for(1500ms);
  xdo({"keyup", "Right"});
  xdo({"key", "Escape"});
  const std::optional<int> code = velota.ended_within(kEndLimit);
  ASSERT_TRUE(code.has_value()) << "still running after Escape";
  EXPECT_EQ(*code, 0) << velota.err();
  // The libraries' own complaints at the start (a Compose table, the
  // decorations' plugins), nor the program's about its window.
  for (const char* said : {"Compose", "plugin", "cannot open a window"}) {
    EXPECT_THAT(velota.err(), Not(HasSubstr(said)));
  }

  // The game it kept, replayed by velota-sim with a picture of every frame.
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(state / "velota" / "last")) {
    kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  const fs::path screens = home.path() / "screens", states = home.path() / "state.jsonl";
  fs::create_directories(screens);
  const testing::ChildRun replay = testing::run_child(
      {VELOTA_SIM_PATH, "--data", data.path().string(), "--replay", kept[0].string(), "--screens",
       screens.string(), "--state", states.string()});
  ASSERT_EQ(replay.exit_code, 0) << replay.err;

  const std::optional<RgbaImage> shot = read_png_rgba(*shot_file);
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, kOutputWidth);
  ASSERT_EQ(shot->height, kOutputHeight);
  std::optional<int> shown;
  for (int frame = 1; !shown; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    const std::optional<RgbaImage> page = read_png_rgba(screens / name);
    if (!page) break;
    if (shows(*shot, *page)) shown = frame;
  }
  EXPECT_TRUE(shown.has_value()) << "the paused picture is none of velota-sim's frames";

  const std::vector<int> positions = player_positions(states);
  ASSERT_FALSE(positions.empty());
  EXPECT_GT(*std::max_element(positions.begin(), positions.end()), positions.front())
      << "Right held for a second and a half walked nowhere";
}

}  // namespace
}  // namespace velota
