// velota's standard streams as a shell may hand them over. Started with
// some closed (`velota 2>&-`), in a real window: each closed stream is
// /dev/null while the game plays, so that no line meant for it (say, "no
// sound") goes into a file or socket the program opened after it, such as
// its display connection. Standard output into a pipe nobody reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/unread_output.h"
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
        testing::desktop_environment(
            dir.path(), {{"SDL_AUDIODRIVER", "none-such"}, {"VELOTA_DATA", dir.path().string()}}),
        dir.path(), "velota");
    ASSERT_TRUE(testing::find_window(velota.pid(), 20s).has_value()) << velota.err();
    for (int fd = 0; fd < 3; ++fd) {
      if (c.is_closed[static_cast<std::size_t>(fd)]) {
        EXPECT_EQ(open_as(velota.pid(), fd), "/dev/null") << "descriptor " << fd;
      }
    }
    testing::end_by_ctrl_c(velota, 10s);
  }
}

// The help and the version into a pipe nobody reads: a failure that says
// so, not a silent one (no display needed).
TEST(DesktopStreams, HelpIntoAPipeNobodyReadsIsAFailureNamingIt) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const testing::ChildRun run = testing::run_with_output_unread({VELOTA_DESKTOP_PATH, option});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "velota: cannot write standard output\n");
  }
}

}  // namespace
}  // namespace velota
