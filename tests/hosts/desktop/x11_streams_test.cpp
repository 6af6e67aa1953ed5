// velota started with standard streams closed (`velota 2>&-`), in a real
// window: each closed stream is /dev/null while the game plays, so that no
// line meant for it (say, "no sound") goes into a file or socket the
// program opened after it, such as its display connection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string open_as(pid_t pid, int fd) {
  std::error_code error;
  return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(fd),
                          error)
      .string();
}

TEST(DesktopStreams, AClosedStandardStreamIsDevNullWhileTheGamePlays) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  struct Case {
    const char* closed;
    std::array<bool, 3> is_closed;
  };
  const std::vector<Case> cases = {
      {"2>&-", {false, false, true}},
      {"1>&- 2>&-", {false, true, true}},
      {"0<&- 1>&- 2>&-", {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    // No sound device to be had: the program says so on standard error.
    testing::ChildProcess velota(
        {"sh", "-c", std::string("exec '") + VELOTA_DESKTOP_PATH + "' " + c.closed},
        testing::ChildProcess::Environment{
            {"SDL_AUDIODRIVER", "none-such"},
            {"ASAN_OPTIONS", "fast_unwind_on_malloc=0"},
            {"LSAN_OPTIONS", "suppressions=" VELOTA_LEAK_SUPPRESSIONS},
            {"VELOTA_DATA", dir.path().string()},
            {"XDG_CONFIG_HOME", dir.path().string()},
            {"HOME", dir.path().string()}},
        dir.path(), "velota");
    ASSERT_TRUE(testing::find_window(velota.pid(), 20s).has_value()) << velota.err();
    for (int fd = 0; fd < 3; ++fd) {
      if (c.is_closed[static_cast<std::size_t>(fd)]) {
        EXPECT_EQ(open_as(velota.pid(), fd), "/dev/null") << "descriptor " << fd;
      }
    }
    velota.signal(SIGINT);
    const std::optional<int> code = velota.ended_within(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
}

}  // namespace
}  // namespace velota
