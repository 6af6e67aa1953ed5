// A game played in a real window, by xdotool, with presses, holds, taps far
// shorter than a frame, the game's pause and a lost game's story, is
// recorded however it ends, and velota-sim replays the recording with every
// checkpoint and the end agreeing. The table of the best games checks each
// by its replay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/wait_until.h"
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

  using Clock = std::chrono::steady_clock;

  // Whether the game stands still, as in its pause: the road, which scrolls
  // at every frame of play, shows the same picture for longer than the
  // slowest frame's spacing (a quarter of a second).
  static bool stands_still(const std::string& window) {
    const auto picture = [&] { return testing::run_command({"xwd", "-silent", "-id", window}); };
    const std::optional<std::string> before = picture();
    std::this_thread::sleep_for(400ms);
    return before && picture() == before;
  }

  static void sleep_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // A P, then another after the pause's fixed half second; one tapped
  // within the half second ends the pause at its end.
  static void pause_a_while(std::mt19937& random) {
    xdo({"key", "--delay", "0", "p"});
    sleep_ms(900 + random() % 700);
    xdo({"key", "--delay", "0", "p"});
  }

  // Until `until`: holds of the arrows, taps of every key the game reads (a
  // press and its release a few milliseconds apart, within one frame), Alt
  // and Up together, and the pause held for a while.
  static void play_at_random(std::mt19937& random, Clock::time_point until) {
    const std::vector<std::string> taps = {"Up", "Alt_L", "Left", "Right", "space"};
    while (Clock::now() < until) {
      switch (random() % 6) {
        case 0:
        case 1: {
          const std::string key = random() % 2 ? "Right" : "Left";
          xdo({"keydown", key});
          sleep_ms(50 + random() % 700);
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
          if (random() % 4 == 0) pause_a_while(random);
          break;
      }
      sleep_ms(random() % 300);
    }
  }

  // Until `until`, nothing that saves the pedestrian: holds and taps of
  // Left (it ends up standing at the left edge), Space and the pause, so
  // that the taxis and hazards take every life. The story after the lost
  // game meets the same keys, and a Space starts the next game.
  static void lose_at_random(std::mt19937& random, Clock::time_point until) {
    while (Clock::now() < until) {
      switch (random() % 8) {
        case 0:
        case 1:
          xdo({"keydown", "Left"});
          sleep_ms(50 + random() % 1500);
          xdo({"keyup", "Left"});
          break;
        case 2:
        case 3:
          xdo({"key", "--delay", "0", "Left"});
          break;
        case 4:
          xdo({"key", "--delay", "0", "space"});
          break;
        case 5:
          if (random() % 2 == 0) pause_a_while(random);
          break;
        default:
          break;
      }
      sleep_ms(random() % 600);
    }
  }

  // Plays for about `seconds`: at random with a pause, then (when the play
  // is long enough) standing until the game is lost, and at random again in
  // the next game.
  static void play(double seconds, unsigned seed) {
    std::mt19937 random(seed);
    const auto start = Clock::now();
    const auto at = [&](double share) {
      return start + std::chrono::milliseconds(static_cast<long>(seconds * share * 1000));
    };
    play_at_random(random, at(0.05));
    pause_a_while(random);  // however short the play, one pause
    if (seconds < kSecondsToLose) return play_at_random(random, at(1.0));
    play_at_random(random, at(0.3));
    lose_at_random(random, at(0.7));
    play_at_random(random, at(1.0));
  }

  // Ends the game by Escape wherever the play left it: the game's pause
  // and the story after a lost game read no Escape, and one may have come
  // just before, so each try ends them first (a P ends the pause and does
  // nothing at the story; Space ends the story and does nothing in play).
  // The number of tries Escape took, or 0 when the window had to be closed.
  // Each key is a tap sent at once (--delay 0), as in the play: xdotool's
  // own pause between press and release is a sleep, which a busy machine
  // can stretch past a frame, and a P still down at the next frame pauses
  // the game again.
  int end_by_escape(testing::ChildProcess& velota, const std::string& window) {
    // The game's own times (the pause's half second, the story's keys) set
    // these gaps: the program tells nothing of where it stands, and a try
    // that came too early is followed by another.
    sleep_ms(1000);  // the game takes what the play left
    for (int attempt = 1; attempt <= kEscapeTries; ++attempt) {
      if (attempt > 1) {
        xdo({"key", "--delay", "0", "p"});
        sleep_ms(1500);
      }
      xdo({"key", "--delay", "0", "space"});
      sleep_ms(500);
      xdo({"key", "--delay", "0", "Escape"});
      const std::optional<int> code = velota.ended_within(kEscapeLimit);
      if (code) {
        EXPECT_EQ(*code, 0) << velota.err();
        return attempt;
      }
    }
    xdo({"windowclose", window});
    const std::optional<int> code = velota.ended_within(kEndLimit);
    EXPECT_TRUE(code.has_value()) << "still running after the window was closed";
    return 0;
  }

  testing::ChildRun replay(const fs::path& vrec) {
    return testing::run_child({VELOTA_SIM_PATH, "--data", data.path().string(), "--replay",
                               vrec.string(), "--state", state_file().string()});
  }
  fs::path state_file() const { return home.path() / "state.jsonl"; }

  // Shorter plays are not made to lose a game.
  static constexpr double kSecondsToLose = 100;
  static constexpr int kEscapeTries = 3;
  static constexpr auto kEscapeLimit = 8s;

  testing::XSession x;
  testing::TempDir data;
  testing::TempDir home;
};

long count_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + label.size());
}

double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + label.size());
}

// What a replay's states (velota-sim --state) show of the game's course.
struct Course {
  int frames = 0;
  int lost = 0;        // games lost: the next frame starts with ten lives again
  int after_lost = 0;  // frames played after the first lost game
  int pauses = 0;      // frames that came the pause's half second late or more
};

Course course_of(const fs::path& states) {
  constexpr double kPauseSeconds = 0.5;
  Course course;
  std::ifstream in(states);
  std::string line;
  long lives = -1;
  double due = -1;
  while (std::getline(in, line)) {
    if (line.find("\"frame\":") == std::string::npos ||
        line.find("\"lives\":") == std::string::npos)
      continue;
    ++course.frames;
    const long now_lives = count_after(line, "\"lives\":");
    const double now_due = number_after(line, "\"next_frame_time\":");
    const double spacing =
        number_after(line, "\"base_delay\":") - number_after(line, "\"speed_up\":");
    const bool restarted = lives >= 0 && now_lives > lives;
    if (restarted) ++course.lost;
    if (course.lost > 0 && !restarted) ++course.after_lost;
    if (!restarted && due >= 0 && now_due - due >= spacing + kPauseSeconds) ++course.pauses;
    lives = now_lives;
    due = now_due;
  }
  return course;
}

double play_seconds() {
  const char* asked = std::getenv("VELOTA_REPLAY_PLAY_SECONDS");
  return asked != nullptr ? std::atof(asked) : 125.0;
}

// The random play's seed, so that a failing game can be played again.
unsigned play_seed() {
  const char* asked = std::getenv("VELOTA_REPLAY_SEED");
  return asked != nullptr ? static_cast<unsigned>(std::atol(asked)) : 18;
}

// Two minutes of play with the pause, a lost game's story and the next game.
// VELOTA_REPLAY_PLAY_SECONDS and VELOTA_REPLAY_SEED play otherwise;
// VELOTA_REPLAY_KEEP names a file that keeps the recording.
TEST_F(DesktopReplay, AGamePlayedInTheWindowReplaysOnTheSimulatedMachine) {
  const fs::path vrec = home.path() / "played.vrec";
  auto velota = start({"--record", vrec.string()});
  const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
  ASSERT_TRUE(window.has_value()) << velota->err();
  xdo({"windowactivate", "--sync", *window});
  const double seconds = play_seconds();
  play(seconds, play_seed());
  const int escapes = end_by_escape(*velota, *window);

  ASSERT_TRUE(fs::exists(vrec));
  const std::string text = file_text(vrec);
  if (const char* keep = std::getenv("VELOTA_REPLAY_KEEP")) {
    fs::copy_file(vrec, keep, fs::copy_options::overwrite_existing);
  }
  // Keys were taken, some in waits that they ended early, and frames ran.
  EXPECT_GT(count_after(text, "\ninputs "), 20);
  EXPECT_GT(count_after(text, "\nchecks "), 20);
  const testing::ChildRun replayed = replay(vrec);
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err << text;
  EXPECT_EQ(replayed.err, "");
  const Course course = course_of(state_file());
  std::cout << "played " << seconds << " s: " << course.frames << " frames, "
            << count_after(text, "\ninputs ") << " inputs, " << text.size() << " bytes; "
            << course.pauses << " pauses, " << course.lost << " lost games, " << course.after_lost
            << " frames after the first; ended by "
            << (escapes > 0 ? "Escape at try " + std::to_string(escapes) : "closing the window")
            << std::endl;
  // Escape ends play at the first try but for a game lost just before it,
  // or a pause the play left; never three times over.
  EXPECT_GT(escapes, 0) << "Escape did not end the game: " << text;
  if (escapes > 0) {
    EXPECT_THAT(text, HasSubstr("\nend escape failure 0 frames "));
  }
  EXPECT_GT(course.pauses, 0);
  if (seconds >= kSecondsToLose) {
    EXPECT_GT(course.lost, 0) << "no game was lost";
    EXPECT_GT(course.after_lost, 0) << "no game came after the lost one";
  }
  // Kept beside the file asked for.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "state/velota/last"),
                          fs::directory_iterator{}),
            1);
}

TEST_F(DesktopReplay, TheGameIsRecordedHoweverTheProgramEnds) {
  struct Case {
    const char* name;
    std::function<void(testing::ChildProcess&, const std::string& window)> end;
    int code = 0;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", [](testing::ChildProcess& v, const std::string&) { v.signal(SIGINT); }},
      {"SIGTERM", [](testing::ChildProcess& v, const std::string&) { v.signal(SIGTERM); }},
      {"the window closed",
       [](testing::ChildProcess&, const std::string& w) {
         xdo({"windowclose", w});
       }},
      {"closed in the pause",
       [](testing::ChildProcess& v, const std::string& w) {
         xdo({"key", "--delay", "0", "p"});
         EXPECT_TRUE(testing::wait_until([&] { return stands_still(w); }, kWindowLimit, 0ms))
             << "the game never came to its pause";
         v.signal(SIGTERM);
       }},
      // The X connection cut, as xkill does: the display is lost, the game
      // is not.
      {"the connection to the display lost",
       [](testing::ChildProcess&, const std::string& w) {
         xdo({"windowkill", w});
       },
       1},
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
    EXPECT_EQ(*code, c.code) << velota->err();
    ASSERT_TRUE(fs::exists(vrec)) << velota->err();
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
    std::string says;  // on standard output
  } cases[] = {
      {"to its end", short_game, {}, 15s, "The replay agrees with its recording: 12 frames"},
      {"stopped by Escape", long_game, {"Escape"}, kEndLimit, "as far as it was played: "},
      {"at eight times the speed", long_game, {"8"}, 15s, "agrees with its recording: 100 frames"},
      {"paused, then fast", long_game, {"p", "p", "8"}, 15s, "agrees with its recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto velota = start({"--replay", c.vrec.string()});
    const std::optional<std::string> window = testing::find_window(velota->pid(), kWindowLimit);
    ASSERT_TRUE(window.has_value()) << velota->err();
    EXPECT_EQ(testing::run_command({"xdotool", "getwindowname", *window}).value_or(""),
              "Velota - replay\n");
    xdo({"windowactivate", "--sync", *window});
    for (const std::string& key : c.keys) {
      xdo({"key", key});
      std::this_thread::sleep_for(300ms);  // a person's pace between keys
    }
    const std::optional<int> code = velota->ended_within(c.limit);
    ASSERT_TRUE(code.has_value()) << "still playing";
    EXPECT_EQ(*code, 0) << velota->err();
    EXPECT_THAT(velota->err(), Not(HasSubstr("velota:")));
    EXPECT_THAT(velota->out(), HasSubstr(c.says));
  }
  // The player's keys reach no game: nothing was kept.
  EXPECT_FALSE(fs::exists(home.path() / "state/velota/last"));
}

// Without a display there is no replay to watch, and the program says so
// rather than that the replay went otherwise.
TEST_F(DesktopReplay, WithoutADisplayAReplayIsNotPlayed) {
  const fs::path vrec = home.path() / "game.vrec";
  const testing::ChildRun recorded =
      testing::run_child({VELOTA_SIM_PATH, "--data", data.path().string(), "--frames", "12",
                          "--record", vrec.string()});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  const testing::ChildRun run = testing::run_child(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
       "SDL_AUDIODRIVER=dummy", "XDG_STATE_HOME=" + (home.path() / "state").string(),
       VELOTA_DESKTOP_PATH, "--data", data.path().string(), "--replay", vrec.string()});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("velota: cannot open a window: "));
  EXPECT_THAT(run.err, Not(HasSubstr("went otherwise")));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace velota
