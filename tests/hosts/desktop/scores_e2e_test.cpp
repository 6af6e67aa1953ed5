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
  ASSERT_EQ(record_defended_game(w, "run.vrec").exit_code, 0);
  const std::string good = file_text(w.file("run.vrec"));
  const std::string best = stated_best(good);
  const fs::path kept = w.path() / "state" / "velota" / "best";
  fs::create_directories(kept);
  write_file(kept / "2026-12-01T10-00-00.vrec", good);
  write_file(kept / "2026-12-02T11-30-00.vrec", with_best_boasted(good));

  const ChildRun scores = run_child({"env", "XDG_STATE_HOME=" + (w.path() / "state").string(),
                                     VELOTA_DESKTOP_PATH, "--data", w.data().string(), "--scores"});
  EXPECT_EQ(scores.exit_code, 0) << scores.err;
  EXPECT_THAT(scores.out, HasSubstr(" 1  "));
  EXPECT_THAT(scores.out, HasSubstr("9" + best + "      2  2026-12-02 11:30"));
  EXPECT_THAT(scores.out, HasSubstr("2026-12-01 10:00     300\nNot among the best:\n -  "));
  EXPECT_THAT(scores.out, HasSubstr("(its replay does not reach this score)\n"));

  const ChildRun none = run_child(
      {"env", "XDG_STATE_HOME=" + (w.path() / "none").string(), VELOTA_DESKTOP_PATH, "--scores"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_THAT(none.out, HasSubstr("No games kept yet"));
}

}  // namespace
}  // namespace velota::testing
