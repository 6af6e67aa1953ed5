// The window of velota carries the program's icon: on a real X display,
// read back through the window's _NET_WM_ICON property with xprop, as a task
// bar reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "art/icon.h"
#include "hosts/desktop/window_icon.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;

// The numbers of "_NET_WM_ICON = 64, 64, 4278190080, ...": width, height,
// then one ARGB value a pixel.
std::vector<std::uint32_t> icon_property(const std::string& window) {
  const std::optional<std::string> text =
      testing::run_command({"xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"});
  std::vector<std::uint32_t> numbers;
  // Without the property xprop says "_NET_WM_ICON:  not found."
  if (!text || text->find('=') == std::string::npos) return numbers;
  std::istringstream in(text->substr(text->find('=') + 1));
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::stoul(item));
  return numbers;
}

TEST(DesktopX11Icon, TheWindowShowsThePaintedIcon) {
  testing::XSession x(/*window_manager=*/false);
  ASSERT_EQ(x.problem(), "");
  testing::TempDir data;
  testing::write_game_data(data.path());
  testing::ChildProcess velota({VELOTA_DESKTOP_PATH},
                               {{"SDL_VIDEODRIVER", "x11"},
                                {"SDL_AUDIODRIVER", "dummy"},
                                {"VELOTA_DATA", data.path().string()},
                                {"ASAN_OPTIONS", "fast_unwind_on_malloc=0"},
                                {"LSAN_OPTIONS", "suppressions=" VELOTA_LEAK_SUPPRESSIONS}},
                               data.path(), "velota");
  // The icon is set just after the window appears; a task bar follows the
  // property as it changes, and so does this test. The window is looked for
  // anew each time: SDL may make it anew once it has chosen how to draw.
  std::vector<std::uint32_t> property;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (property.empty() && std::chrono::steady_clock::now() < until) {
    const std::optional<std::string> window = testing::find_window(velota.pid(), 20s);
    ASSERT_TRUE(window.has_value()) << velota.err();
    property = icon_property(*window);
    if (property.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(property.size(), 2u) << "no icon on the window";
  ASSERT_EQ(property[0], static_cast<std::uint32_t>(kWindowIconSize));
  ASSERT_EQ(property[1], static_cast<std::uint32_t>(kWindowIconSize));
  const std::vector<std::uint8_t> painted = art::paint_icon(kWindowIconSize);
  ASSERT_EQ(property.size(), 2 + painted.size() / 4);
  int differing = 0;
  for (std::size_t i = 0; i < painted.size() / 4; ++i) {
    const std::uint8_t* p = &painted[i * 4];
    const std::uint32_t argb =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    // Fully clear pixels may come back with any colour.
    if (p[3] == 0 ? (property[2 + i] >> 24) != 0 : property[2 + i] != argb) ++differing;
  }
  EXPECT_EQ(differing, 0);

  velota.signal(SIGINT);
  EXPECT_EQ(velota.ended_within(30s), std::optional<int>(0)) << velota.err();
}

}  // namespace
}  // namespace velota
