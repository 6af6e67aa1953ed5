// The plain line and the exit code of an end through a failure, for every
// kind of end a whole run can come to: which file it names, if any.
#include "hosts/common/plain_failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/game/game_run.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

using testing::GameRun;

// A win at frame 3: a burning taxi at 2500 points.
void win_at_frame_3(GameRun& run) {
  run.hold(1, 30, Key::space);
  run.prepare = testing::taxi_burnt_at(3);
}

TEST(PlainFailure, TheLineNamesTheFileAndTheDirectoryWhereOneWasInvolved) {
  struct Case {
    std::string name;
    std::function<void(GameRun&)> set_up;
    EndReason end;
    std::optional<std::string> line;  // after "velota: "; DIR for the data directory
  };
  const auto remove = [](const char* file) {
    return [file](GameRun& run) { std::filesystem::remove(run.data() / file); };
  };
  const auto write = [](const char* file, std::string text) {
    return [file, text](GameRun& run) { testing::write_file(run.data() / file, text); };
  };
  const std::vector<Case> cases = {
      {"Escape", [](GameRun& run) { run.press(2, Key::escape); }, EndReason::escape, {}},
      {"the closing picture", win_at_frame_3, EndReason::won, {}},
      {"a picture missing at start-up", remove("spri"), EndReason::failure,
       "cannot read \"spri\" in DIR: File not found"},
      {"a picture cut short at start-up",
       write("taxim2", testing::solid_picture_file(80, 50, 0, 2600)), EndReason::failure,
       "cannot read \"taxim2\" in DIR: Input past end of file"},
      {"a background missing at a level change",
       [](GameRun& run) {
         std::filesystem::remove(run.data() / "egypt");
         run.prepare = [](int frame, GameState& s) {
           if (frame == 2) s.score = 405.0f;
         };
       },
       EndReason::trapped, "cannot read \"egypt\" in DIR: File not found"},
      {"the closing picture's colours missing",
       [&](GameRun& run) {
         win_at_frame_3(run);
         std::filesystem::remove(run.data() / "pal");
       },
       EndReason::trapped, "cannot read \"pal\" in DIR: File not found"},
      {"the closing picture itself cut short",
       [&](GameRun& run) {
         win_at_frame_3(run);
         testing::write_file(run.data() / "outro.bas", std::string("\xFD\0\xA0\0\0\x00\xFA", 7));
       },
       EndReason::trapped, "cannot read \"outro.bas\" in DIR: Bad file mode"},
      // Every file read whole and closed: the failure is the drawing's.
      {"a background one pixel too wide to draw",
       write("acropo", testing::solid_picture_file(640, 200, 3)), EndReason::failure,
       "the game stopped on a failure: Illegal function call (5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    c.set_up(run);
    const Ending result = run.run();
    EXPECT_EQ(result.reason, c.end);
    EXPECT_EQ(exit_code_for(result.reason), c.line ? 1 : 0);
    std::optional<std::string> expected;
    if (c.line) {
      expected = "velota: " + *c.line;
      const auto dir = expected->find("DIR");
      if (dir != std::string::npos) expected->replace(dir, 3, run.data().string());
    }
    EXPECT_EQ(plain_failure_line("velota", result, run.system().file_at_end, run.data()), expected);
  }
}

TEST(PlainFailure, OnlyTheEndsThroughAFailureGiveExitCodeOne) {
  struct Case {
    EndReason end;
    int exit_code;
  };
  for (const Case& c :
       {Case{EndReason::escape, 0}, Case{EndReason::won, 0}, Case{EndReason::closed, 0},
        Case{EndReason::gave_up, 0}, Case{EndReason::trapped, 1}, Case{EndReason::failure, 1}}) {
    EXPECT_EQ(exit_code_for(c.end), c.exit_code) << static_cast<int>(c.end);
    EXPECT_EQ(ended_through_failure(c.end), c.exit_code == 1);
  }
  // A start-up failure has a text of its own and no number.
  EXPECT_EQ(plain_failure_line("velota", Ending{EndReason::failure, 0}, "", "/d"),
            "velota: could not start");
}

}  // namespace
}  // namespace velota
