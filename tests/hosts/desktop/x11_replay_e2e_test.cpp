// A game played in a real window, by xdotool, with presses, holds, taps far
// shorter than a frame and the game's pause, is recorded however it ends,
// and velota-sim replays the recording with every checkpoint and the end
// agreeing. The table of the best games checks each by its replay.
//
// VELOTA_REPLAY_PLAY_SECONDS plays longer than the suite's few seconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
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
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

constexpr auto kWindowLimit = 20s;
constexpr auto kEndLimit = 10s;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DesktopReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(x.problem(), "");
    testing::write_game_data(data.path());
  }

  std::unique_ptr<testing::ChildProcess> start(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {VELOTA_DESKTOP_PATH, "--data", data.path().string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<testing::ChildProcess>(
        argv,
        testing::desktop_environment(
            home.path(),
            {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_STATE_HOME", (home.path() / "state").string()}}),
        home.path(), "velota");
  }

  static void xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(testing::run_command(argv).has_value()) << args.front();
  }

  // Plays for about `seconds`: holds of the arrows, taps of every key the
  // game reads (a press and its release a few milliseconds apart, within
  // one frame), Alt and Up together, and the pause held for a while.
  static void play(double seconds, unsigned seed) {
    std::mt19937 random(seed);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    const std::vector<std::string> taps = {"Up", "Alt_L", "Left", "Right", "space"};
    while (std::chrono::steady_clock::now() < until) {
      switch (random() % 6) {
        case 0:
        case 1: {
          const std::string key = random() % 2 ? "Right" : "Left";
          xdo({"keydown", key});
          std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 700));
          xdo({"keyup", key});
          break;
        }
        case 2:
        case 3:
          xdo({"key", "--delay", "0", taps[random() % taps.size()]});
          break;
        case 4:
          xdo({"keydown", "Alt_L"});
          xdo({"key", "--delay", "0", "Up"});
          xdo({"keyup", "Alt_L"});
          break;
        case 5:
          if (random() % 4 == 0) {
            // Play goes on at a P after the pause's fixed half second (one
            // within it is the pause's own, and the game waits for another).
            xdo({"key", "--delay", "0", "p"});
            std::this_thread::sleep_for(std::chrono::milliseconds(900 + random() % 700));
            xdo({"key", "--delay", "0", "p"});
          }
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    }
  }

  testing::ChildRun replay(const fs::path& vrec) {
    return testing::run_child({VELOTA_SIM_PATH, "--data", data.path().string(), "--replay",
                               vrec.string(), "--state", (home.path() / "state.jsonl").string()});
  }

  testing::XSession x;
  testing::TempDir data;
  testing::TempDir home;
};

long count_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + label.size());
}

double play_seconds() {
  const char* asked = std::getenv("VELOTA_REPLAY_PLAY_SECONDS");
  return asked != nullptr ? std::atof(asked) : 12.0;
}

TEST_F(DesktopReplay, AGamePlayedInTheWindowReplaysOnTheSimulatedMachine) {
  const fs::path vrec = home.path() / "played.vrec";
  auto velota = start({"--record", vrec.string()});
  const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
  ASSERT_TRUE(window.has_value()) << velota->err();
  xdo({"windowactivate", "--sync", *window});
  play(play_seconds(), 18);
  // Space first: a lost game's story waits for it, and Escape ends only play.
  xdo({"key", "space"});
  std::this_thread::sleep_for(500ms);
  xdo({"key", "Escape"});
  const std::optional<int> code = velota->ended_within(kEndLimit);
  ASSERT_TRUE(code.has_value()) << "still running after Escape";
  EXPECT_EQ(*code, 0) << velota->err();

  ASSERT_TRUE(fs::exists(vrec));
  const std::string text = file_text(vrec);
  EXPECT_THAT(text, HasSubstr("\nend escape failure 0 frames "));
  // Keys were taken, some in waits that they ended early, and frames ran.
  EXPECT_GT(count_after(text, "\ninputs "), 20);
  EXPECT_GT(count_after(text, "\nchecks "), 20);
  const testing::ChildRun replayed = replay(vrec);
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err << text;
  EXPECT_EQ(replayed.err, "");
  if (const char* keep = std::getenv("VELOTA_REPLAY_KEEP")) fs::copy_file(vrec, keep);
  // Kept beside the file asked for.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "state/velota/last"),
                          fs::directory_iterator{}),
            1);
}

TEST_F(DesktopReplay, TheGameIsRecordedHoweverTheProgramEnds) {
  struct Case {
    const char* name;
    std::function<void(testing::ChildProcess&, const std::string& window)> end;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", [](testing::ChildProcess& v, const std::string&) { v.signal(SIGINT); }},
      {"SIGTERM", [](testing::ChildProcess& v, const std::string&) { v.signal(SIGTERM); }},
      {"the window closed",
       [](testing::ChildProcess&, const std::string& w) {
         xdo({"windowclose", w});
       }},
      {"closed in the pause",
       [](testing::ChildProcess& v, const std::string&) {
         xdo({"key", "--delay", "0", "p"});
         std::this_thread::sleep_for(300ms);
         v.signal(SIGTERM);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path vrec = home.path() / "ended.vrec";
    fs::remove(vrec);
    auto velota = start({"--record", vrec.string()});
    const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
    ASSERT_TRUE(window.has_value()) << velota->err();
    xdo({"windowactivate", "--sync", *window});
    play(1.5, 7);
    c.end(*velota, *window);
    const std::optional<int> code = velota->ended_within(kEndLimit);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << velota->err();
    ASSERT_TRUE(fs::exists(vrec));
    EXPECT_THAT(file_text(vrec), HasSubstr("\nend closed "));
    const testing::ChildRun replayed = replay(vrec);
    EXPECT_EQ(replayed.exit_code, 0) << replayed.err << file_text(vrec);
  }
}

// velota --replay: the recorded game in the window, in real time; the keys
// only steer it. A recording made by velota-sim plays there to its end.
TEST_F(DesktopReplay, TheWindowPlaysARecordingStoppedFastOrToItsEnd) {
  const auto record = [&](int frames, const fs::path& vrec) {
    const testing::ChildRun run =
        testing::run_child({VELOTA_SIM_PATH, "--data", data.path().string(), "--frames",
                            std::to_string(frames), "--record", vrec.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  };
  const fs::path short_game = home.path() / "short.vrec";
  const fs::path long_game = home.path() / "long.vrec";
  record(12, short_game);
  record(100, long_game);  // 25 s as recorded
  struct Case {
    const char* name;
    fs::path vrec;
    std::vector<std::string> keys;  // pressed once the window is there
    std::chrono::seconds limit;
  } cases[] = {
      {"to its end", short_game, {}, 15s},
      {"stopped by Escape", long_game, {"Escape"}, kEndLimit},
      {"at eight times the speed", long_game, {"8"}, 15s},
      {"paused, then fast", long_game, {"p", "p", "8"}, 15s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto velota = start({"--replay", c.vrec.string()});
    const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
    ASSERT_TRUE(window.has_value()) << velota->err();
    xdo({"windowactivate", "--sync", *window});
    for (const std::string& key : c.keys) {
      xdo({"key", key});
      std::this_thread::sleep_for(300ms);
    }
    const std::optional<int> code = velota->ended_within(c.limit);
    ASSERT_TRUE(code.has_value()) << "still playing";
    EXPECT_EQ(*code, 0) << velota->err();
    EXPECT_THAT(velota->err(), Not(HasSubstr("velota:")));
  }
  // The player's keys reach no game: nothing was kept.
  EXPECT_FALSE(fs::exists(home.path() / "state/velota/last"));
}

}  // namespace
}  // namespace velota
