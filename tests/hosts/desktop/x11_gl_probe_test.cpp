// Whether the desktop tries OpenGL: only where a graphics card's render node
// exists, and where the OpenGL it then gets is drawn by the processor (as on
// this virtual display) it keeps none of the driver's threads. The render
// nodes are looked for where VELOTA_RENDER_NODES says, so that the try can
// be made here, against the real X server and its real OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/desktop/gl_probe.h"
#include "lib/png/png_io.h"
#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(DesktopGlProbe, ARenderNodeIsADeviceNamedRenderDAndANumber) {
  struct Case {
    std::vector<std::string> entries;
    bool found;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"card0"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"renderD"}, false},
      {{"renderDx"}, false},
      {{"by-path"}, false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    for (const std::string& name : c.entries) testing::write_file(dir.path() / name, "");
    EXPECT_EQ(has_render_node(dir.path()), c.found) << ::testing::PrintToString(c.entries);
  }
  EXPECT_FALSE(has_render_node("/nonexistent/dri"));
}

// The threads of a process, from the system's account of it.
int threads_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

// Whether any pixel is more than nearly black.
bool shows_colour(const RgbaImage& image) {
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    if (std::max({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}) > 40) return true;
  }
  return false;
}

// Whether the process's window shows the game (more than the black of a
// window just opened); the window of a try at OpenGL may come and go first.
bool game_drawn(pid_t pid, const fs::path& dir) {
  const fs::path shot = dir / "window.png";
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < give_up) {
    const std::optional<std::string> window = testing::find_window(pid, 1s);
    // import grabs the server: one on a window the try at OpenGL destroys
    // meanwhile would wait for ever, and the program with it.
    if (window &&
        testing::run_command({"timeout", "5", "import", "-window", *window, shot.string()})) {
      const std::optional<RgbaImage> image = read_png_rgba(shot);
      if (image && shows_colour(*image)) return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST(DesktopGlProbe, TheTryAtOpenGlLeavesNoThreadOfItsDriverBehind) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  testing::TempDir data, nodes, no_nodes;
  testing::write_game_data(data.path());
  testing::write_file(nodes.path() / "renderD128", "");
  std::vector<int> threads;
  for (const fs::path& node_dir : {no_nodes.path(), nodes.path()}) {
    SCOPED_TRACE(node_dir == nodes.path() ? "with a render node" : "without one");
    testing::ChildProcess velota(
        {VELOTA_DESKTOP_PATH, "--mute"},
        testing::desktop_environment(data.path(), {{"VELOTA_RENDER_NODES", node_dir.string()}}),
        data.path(), "velota");
    ASSERT_TRUE(game_drawn(velota.pid(), data.path())) << velota.err();
    // The game is on the screen: the try is over, and every thread the
    // program keeps has started.
    threads.push_back(threads_of(velota.pid()));
    testing::end_by_ctrl_c(velota, 10s);
  }
  EXPECT_GT(threads[0], 0);
  EXPECT_EQ(threads[1], threads[0]);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Each way of drawing, chosen once at start, shows the game and ends cleanly:
// the window's own pixels (no render node), and a renderer the player names
// (OpenGL, drawn by the processor here).
TEST(DesktopGlProbe, EachWayOfDrawingShowsTheGame) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  testing::TempDir data, no_nodes;
  testing::write_game_data(data.path());
  for (const char* renderer : {"", "opengl"}) {
    SCOPED_TRACE(*renderer ? renderer : "the window's surface");
    // Under AddressSanitizer, OpenGL drawn by the processor under the window
    // manager shows no frame within the limit; the plain build checks it.
    if (*renderer && kSanitized) continue;
    testing::ChildProcess::Environment environment = testing::desktop_environment(
        data.path(), {{"VELOTA_RENDER_NODES", no_nodes.path().string()}});
    if (*renderer) environment.push_back({"SDL_RENDER_DRIVER", renderer});
    // The smallest window: OpenGL on the processor is slow in a sanitised build.
    testing::ChildProcess velota({VELOTA_DESKTOP_PATH, "--mute", "--scale", "1"}, environment,
                                 data.path(), "velota");
    EXPECT_TRUE(game_drawn(velota.pid(), data.path())) << velota.err();
    testing::end_by_ctrl_c(velota, 10s);
  }
}

}  // namespace
}  // namespace velota
