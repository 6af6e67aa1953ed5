// The player's keys in a real window: with key.jump = W and key.throw =
// Left Ctrl in the settings file, xdotool's W jumps and Left Ctrl throws,
// and the recorded game shows it when velota-sim replays it; Up jumps only
// where the file kept it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What a replay's states show: jumps begun and bombs thrown.
struct Deeds {
  int jumps = 0;
  int throws = 0;
};

Deeds deeds_in(const fs::path& states) {
  Deeds deeds;
  std::ifstream in(states);
  std::string line;
  bool jumping = false;
  std::vector<long> shots(4, 0);
  while (std::getline(in, line)) {
    const std::size_t jump = line.find("\"jump_active\":");
    const std::size_t shot = line.find("\"shot_x\":[");
    if (jump == std::string::npos || shot == std::string::npos) continue;
    const bool now_jumping = std::atol(line.c_str() + jump + 14) != 0;
    if (now_jumping && !jumping) ++deeds.jumps;
    jumping = now_jumping;
    const char* at = line.c_str() + shot + 10;
    for (long& x : shots) {
      char* end = nullptr;
      const long now = std::strtol(at, &end, 10);
      if (now != 0 && x == 0) ++deeds.throws;
      x = now;
      at = end + 1;
    }
  }
  return deeds;
}

class DesktopKeysInTheWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(x.problem(), "");
    testing::write_game_data(data.path());
  }

  static void xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(testing::run_command(argv).has_value()) << args.front();
  }

  // Holds the key for a while, then lets the game go on long enough for a
  // jump to end.
  static void hold(const std::string& key) {
    xdo({"keydown", key});
    std::this_thread::sleep_for(600ms);
    xdo({"keyup", key});
    std::this_thread::sleep_for(2500ms);
  }

  // Plays W, Up and Left Ctrl in turn with `settings` in the settings file,
  // ends by Escape and replays the recording: what the game did.
  Deeds play_with(const std::string& settings) {
    fs::create_directories(home.path() / "velota");
    std::ofstream(home.path() / "velota" / "velota.conf") << settings;
    const fs::path vrec = home.path() / "keys.vrec";
    fs::remove(vrec);
    testing::ChildProcess velota(
        {VELOTA_DESKTOP_PATH, "--data", data.path().string(), "--record", vrec.string()},
        testing::desktop_environment(
            home.path(),
            {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_STATE_HOME", (home.path() / "state").string()}}),
        home.path(), "velota");
    const std::optional<std::string> window = testing::find_window(velota.pid(), 20s);
    EXPECT_TRUE(window.has_value()) << velota.err();
    if (!window) return {};
    xdo({"windowactivate", "--sync", *window});
    std::this_thread::sleep_for(1s);
    for (const char* key : {"w", "Up", "Control_L"}) hold(key);
    xdo({"key", "Escape"});
    const std::optional<int> code = velota.ended_within(10s);
    EXPECT_EQ(code, 0) << velota.err();
    EXPECT_THAT(velota.err(), ::testing::Not(::testing::HasSubstr("velota:")));
    const fs::path states = home.path() / "states.jsonl";
    const testing::ChildRun replayed =
        testing::run_child({VELOTA_SIM_PATH, "--data", data.path().string(), "--replay",
                            vrec.string(), "--state", states.string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
    return deeds_in(states);
  }

  testing::XSession x;
  testing::TempDir data;
  testing::TempDir home;
};

TEST_F(DesktopKeysInTheWindow, WJumpsLeftCtrlThrowsAndUpOnlyWhereKept) {
  struct Case {
    const char* settings;
    int jumps;    // of W and Up
    bool throws;  // Left Ctrl held (long enough for a bomb or two)
  };
  const Case cases[] = {
      {"key.jump = W\nkey.throw = Left Ctrl\n", 1, true},
      {"key.jump = W, Up\nkey.throw = Left Ctrl\n", 2, true},
      {"", 1, false},  // the defaults: Up jumps, W and Left Ctrl do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const Deeds deeds = play_with(c.settings);
    EXPECT_EQ(deeds.jumps, c.jumps);
    EXPECT_EQ(deeds.throws > 0, c.throws) << deeds.throws;
  }
}

}  // namespace
}  // namespace velota
