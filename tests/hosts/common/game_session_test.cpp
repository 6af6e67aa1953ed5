// One game session, as every host runs it: recorded, then replayed to the
// same end; a fault of the program answered, not thrown out of the thread;
// a replay on other data known before it plays.
#include "hosts/common/game_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/posix_data_files.h"
#include "hosts/sim/sim_machine.h"
#include "input/scancodes.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

// Presses Escape before a frame, as a player would.
class EscapeAt : public GameHooks {
 public:
  EscapeAt(SimMachine& machine, int frame) : machine_(machine), frame_(frame) {}
  void before_frame(int frame) override {
    if (frame == frame_) machine_.send_keyboard_bytes(set1_bytes(Key::escape, true));
  }

 private:
  SimMachine& machine_;
  int frame_;
};

// The simulated machine as velota-sim sets it up to replay a recording.
SimMachine::Options replaying(const Replay& replay) {
  SimMachine::Options options;
  options.max_wait = std::numeric_limits<Nanoseconds>::max() / 4;
  options.start_time_of_day = seconds_of(replay.start_ns);
  return options;
}

TEST(GameSession, ARecordedGameReplaysToTheSameEnd) {
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  struct Case {
    std::string name;
    std::optional<int> escape_at;  // none: no key ever, until the game-over text waits for ever
    EndReason reason;
  };
  const std::vector<Case> cases = {
      {"Escape", 20, EndReason::escape},
      {"a wait the machine gave up on", std::nullopt, EndReason::gave_up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimMachine host;
    GameSession played(host, GameSession::record(dir.path(), "test"));
    EscapeAt escape(host, c.escape_at.value_or(-1));
    const GameSession::Result result = played.run(&escape);
    ASSERT_FALSE(result.broken) << *result.broken;
    EXPECT_EQ(result.ending.reason, c.reason);
    const Replay recording = played.recording();
    EXPECT_EQ(recording.end.reason, c.reason);
    EXPECT_GT(recording.end.frames, 10);

    SimMachine screen(replaying(recording));
    GameSession replayed(
        screen, GameSession::replay(recording, std::make_unique<PosixDataFiles>(dir.path())));
    ASSERT_TRUE(replayed.data_as_recorded());
    const GameSession::Result again = replayed.run();
    ASSERT_FALSE(again.broken) << *again.broken;
    EXPECT_EQ(again.ending, result.ending);
    EXPECT_EQ(replayed.player()->frames(), recording.end.frames);
    EXPECT_FALSE(replayed.player()->difference());
  }
}

// A machine whose monitor fails in a way no host should: a fault of the
// program, which the session answers instead of letting it end the thread.
class BrokenMonitor : public SimMachine {
 public:
  void show(const Picture& /*picture*/) override { throw std::runtime_error("the monitor broke"); }
};

TEST(GameSession, AFaultOfTheProgramIsAnsweredNotThrown) {
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  BrokenMonitor host;
  GameSession session(host, GameSession::play(dir.path()));
  GameSession::Result result;
  EXPECT_NO_THROW(result = session.run());
  EXPECT_EQ(result.broken, std::optional<std::string>("the monitor broke"));
}

TEST(GameSession, AReplayOnOtherDataIsKnownBeforeItPlays) {
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  SimMachine host;
  GameSession played(host, GameSession::record(dir.path(), "test"));
  EscapeAt escape(host, 3);
  played.run(&escape);
  const Replay recording = played.recording();

  std::ofstream(dir.path() / "egypt", std::ios::app) << "another picture";
  SimMachine screen(replaying(recording));
  GameSession replayed(
      screen, GameSession::replay(recording, std::make_unique<PosixDataFiles>(dir.path())));
  EXPECT_FALSE(replayed.data_as_recorded());
  EXPECT_NE(replayed.data_fingerprint(), recording.data);
}

}  // namespace
}  // namespace velota
