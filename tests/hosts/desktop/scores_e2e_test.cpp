// velota --scores: the table of the ten best games kept, each checked by
// playing its replay; a game whose replay does not reach its score is marked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(Scores, TheTableChecksEveryGameByItsReplay) {
  SimWorkspace w;
  constexpr double kStart = 43200.0;
  DefenceChoices choices;
  choices.frames = 300;
  const DefencePlan plan = plan_defence(random_outcomes(kStart, choices.frames), choices);
  ASSERT_EQ(
      w.run(plan.script(), {"--frames", "300", "--record", w.file("run.vrec").string()}).exit_code,
      0);
  const std::string good = file_text(w.file("run.vrec"));
  const std::size_t at = good.find(" best ") + 6;
  const std::string best = good.substr(at, good.find(' ', at) - at);
  const fs::path kept = w.path() / "state" / "velota" / "best";
  fs::create_directories(kept);
  write_file(kept / "2026-12-01T10-00-00.vrec", good);
  std::string boasted = good;
  boasted.replace(at, best.size(), "9" + best);
  write_file(kept / "2026-12-02T11-30-00.vrec", boasted);

  const ChildRun scores = run_child({"env", "XDG_STATE_HOME=" + (w.path() / "state").string(),
                                     VELOTA_DESKTOP_PATH, "--data", w.data().string(), "--scores"});
  EXPECT_EQ(scores.exit_code, 0) << scores.err;
  EXPECT_THAT(scores.out, HasSubstr(" 1  "));
  EXPECT_THAT(scores.out, HasSubstr("9" + best + "      2  2026-12-02 11:30"));
  EXPECT_THAT(scores.out, HasSubstr("(its replay does not reach this score)\n 2  "));
  EXPECT_THAT(scores.out, HasSubstr("2026-12-01 10:00     300\n"));

  const ChildRun none = run_child(
      {"env", "XDG_STATE_HOME=" + (w.path() / "none").string(), VELOTA_DESKTOP_PATH, "--scores"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_THAT(none.out, HasSubstr("No games kept yet"));
}

}  // namespace
}  // namespace velota::testing
