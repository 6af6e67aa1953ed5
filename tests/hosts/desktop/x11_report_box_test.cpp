// The failure box of a start without its pictures, as a player started from
// a menu (standard output not a terminal) meets it, and the end signals
// around it: the box runs in a process of its own (SDL's), which must end
// with the program, and the program must still say it failed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kEndLimit = 10s;

std::unique_ptr<testing::ChildProcess> start_without_pictures(const fs::path& dir) {
  return std::make_unique<testing::ChildProcess>(
      std::vector<std::string>{VELOTA_DESKTOP_PATH, "--data", (dir / "nowhere").string()},
      testing::desktop_environment(dir, {{"SDL_AUDIODRIVER", "dummy"}}), dir, "velota");
}

// The processes this one started, as the kernel lists them.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const fs::directory_entry& task :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
    std::ifstream in(task.path() / "children");
    pid_t child = 0;
    while (in >> child) found.push_back(child);
  }
  return found;
}

// Gone, or dead and waiting for whoever took it over to reap it.
bool dead(pid_t pid) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const auto state_at = stat.rfind(") ");
  return state_at == std::string::npos || stat.substr(state_at + 2, 1) == "Z";
}

bool dies_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!dead(pid)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class DesktopReportBox : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(x.problem(), ""); }
  testing::XSession x;
  testing::TempDir dir;
};

// Ctrl+C (to the program alone, as a launcher's stop sends it), SIGTERM and
// SIGHUP while the box is up: the box goes, and the exit code is the
// failure's.
TEST_F(DesktopReportBox, AnEndSignalWhileTheBoxIsUpEndsItWithOne) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    auto velota = start_without_pictures(dir.path());
    std::vector<pid_t> box;
    for (int i = 0; i < 1000 && box.empty() && velota->running(); ++i) {
      std::this_thread::sleep_for(20ms);
      box = children_of(velota->pid());
    }
    ASSERT_EQ(box.size(), 1u) << "the box's process; " << velota->err();
    // The box's window (SDL names it with the program's id) on the screen.
    ASSERT_TRUE(testing::find_window(velota->pid(), kEndLimit).has_value())
        << "the box never came on the screen; " << velota->err();
    velota->signal(signal);
    const std::optional<int> code = velota->ended_within(kEndLimit);
    ASSERT_TRUE(code.has_value()) << "still running with its box";
    EXPECT_EQ(*code, 1);
    EXPECT_TRUE(dies_within(box.front(), kEndLimit)) << "the box's process stayed behind";
    EXPECT_NE(velota->err().find("cannot read"), std::string::npos) << velota->err();
  }
}

// A signal while the start is still failing is not used up: the program
// ends without putting up a box for nobody.
TEST_F(DesktopReportBox, AnEndSignalEarlyInAFailingStartShowsNoBox) {
  for (const auto delay : {10ms, 20ms, 30ms, 50ms, 80ms}) {
    SCOPED_TRACE(delay.count());
    auto velota = start_without_pictures(dir.path());
    std::this_thread::sleep_for(delay);  // the moment of the signal is what the case is about
    velota->signal(SIGTERM);
    std::vector<pid_t> box;
    const auto until = std::chrono::steady_clock::now() + kEndLimit;
    while (velota->running() && std::chrono::steady_clock::now() < until) {
      for (const pid_t child : children_of(velota->pid())) box.push_back(child);
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(velota->running()) << "still running: a box nobody asked for";
    for (const pid_t child : box) EXPECT_TRUE(dies_within(child, kEndLimit));
  }
}

}  // namespace
}  // namespace velota
