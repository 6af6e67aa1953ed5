// How the program ended, as the value the hosts read: recorded where the
// end happens, with the failure's number where there is one, and kept
// through the exit sequence that finishes most ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/system.h"
#include "hosts/sim/sim_machine.h"
#include "tests/game/game_run.h"

namespace velota {
namespace {

using testing::GameRun;

TEST(ProgramEnd, AnEscapeKeepsTheEndBeforeItAndEveryOtherEndReplacesIt) {
  struct Case {
    std::string name;
    std::vector<Ending> recorded;
    std::optional<Ending> ending;
  };
  const Ending escape{EndReason::escape}, won{EndReason::won}, closed{EndReason::closed},
      gave_up{EndReason::gave_up}, trapped{EndReason::trapped, 53}, failure{EndReason::failure, 5};
  const std::vector<Case> cases = {
      {"nothing yet", {}, std::nullopt},
      {"an escape alone", {escape}, escape},
      {"the exit sequence after the trap", {trapped, escape}, trapped},
      {"the exit sequence after the window closed", {closed, escape}, closed},
      {"a report from inside the trap", {trapped, failure}, failure},
      {"a failure after the window closed", {closed, trapped}, trapped},
      {"the win", {won}, won},
      {"giving up after a report", {failure, gave_up}, gave_up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndRecord ends;
    for (const Ending& e : c.recorded) ends.record(e);
    EXPECT_EQ(ends.ending(), c.ending);
  }
}

// Every end a run on the simulated machine can come to, through the whole
// program: the value and the result of System::run agree.
TEST(ProgramEnd, EachEndOfARunIsRecordedWithItsNumber) {
  struct Case {
    std::string name;
    std::function<void(GameRun&)> set_up;
    Ending ending;
  };
  const auto remove = [](const char* file) {
    return [file](GameRun& run) { std::filesystem::remove(run.data() / file); };
  };
  const std::vector<Case> cases = {
      {"Escape", [](GameRun& run) { run.press(2, Key::escape); }, {EndReason::escape}},
      {"a picture missing at start-up", remove("spri"), {EndReason::failure, 53}},
      {"a background missing at a level change",
       [](GameRun& run) {
         std::filesystem::remove(run.data() / "egypt");
         run.prepare = [](int frame, GameState& s) {
           if (frame == 2) s.score = 405.0f;
         };
       },
       {EndReason::trapped, 53}},
      {"the closing picture",
       [](GameRun& run) {
         run.hold(1, 30, Key::space);
         run.prepare = testing::taxi_burnt_at(3);
       },
       {EndReason::won}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    c.set_up(run);
    const Ending result = run.run();
    EXPECT_EQ(run.system().ending(), std::optional<Ending>(c.ending));
    EXPECT_EQ(result, c.ending);
  }
}

TEST(ProgramEnd, AWaitTheMachineGivesUpOnEndsTheRunAsGaveUp) {
  GameRun run;
  run.prepare = [](int frame, GameState& s) {
    if (frame == 3) s.lives = 0;  // the game-over text waits for a Space never pressed
  };
  EXPECT_EQ(run.run(), Ending{EndReason::gave_up});
  EXPECT_EQ(run.system().ending(), std::optional<Ending>(Ending{EndReason::gave_up}));
}

}  // namespace
}  // namespace velota
