// The window as the desktop around it sees it, under Xvfb with openbox: its
// size on a screen smaller than asked for, and the class by which a dock
// knows it for the game's menu entry.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;

constexpr auto kWindowLimit = 20s;
constexpr auto kEndLimit = 10s;

std::unique_ptr<testing::ChildProcess> start(const testing::TempDir& dir,
                                             const std::vector<std::string>& options) {
  std::vector<std::string> argv = {VELOTA_DESKTOP_PATH};
  argv.insert(argv.end(), options.begin(), options.end());
  return std::make_unique<testing::ChildProcess>(
      argv,
      testing::ChildProcess::Environment{{"SDL_AUDIODRIVER", "dummy"},
                                         {"ASAN_OPTIONS", "fast_unwind_on_malloc=0"},
                                         {"LSAN_OPTIONS", "suppressions=" VELOTA_LEAK_SUPPRESSIONS},
                                         {"VELOTA_DATA", dir.path().string()},
                                         {"XDG_CONFIG_HOME", dir.path().string()},
                                         {"HOME", dir.path().string()}},
      dir.path(), "velota");
}

void end(testing::ChildProcess& velota) {
  velota.signal(SIGINT);
  const std::optional<int> code = velota.ended_within(kEndLimit);
  ASSERT_TRUE(code.has_value()) << "still running after Ctrl+C";
  EXPECT_EQ(*code, 0) << velota.err();
}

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

}  // namespace
}  // namespace velota
