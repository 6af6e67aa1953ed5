// velota --scores: the table of the ten best games kept, each checked by
// playing its replay; a game whose replay does not reach its score is marked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Runs the desktop program with --scores as a child process against a state folder built by hand,
// then checks its exit code and printed text. A defended game is recorded first and copied into
// best/ under dated names, next to entries that must not be ranked. The tables are matched by
// fragments, so the fragments chosen carry the order and the marks that matter.
TEST(Scores, TheTableChecksEveryGameByItsReplay) {
  SimWorkspace w;
  ASSERT_EQ(record_defended_game(w, "run.vrec").exit_code, 0);
  const std::string good = file_text(w.file("run.vrec"));
  const std::string best = stated_best(good);
  const fs::path kept = w.path() / "state" / "velota" / "best";
  fs::create_directories(kept);
  write_file(kept / "2026-12-01T10-00-00.vrec", good);
  write_file(kept / "2026-12-02T11-30-00.vrec", with_best_boasted(good));

  // env sets XDG_STATE_HOME for the child alone, so the test's own environment stays as it was.
  const ChildRun scores = run_child({"env", "XDG_STATE_HOME=" + (w.path() / "state").string(),
                                     VELOTA_DESKTOP_PATH, "--data", w.data().string(), "--scores"});
  EXPECT_EQ(scores.exit_code, 0) << scores.err;
  EXPECT_THAT(scores.out, HasSubstr(" 1  "));
  EXPECT_THAT(scores.out, HasSubstr("9" + best + "      2  2026-12-02 11:30"));
  // One fragment spans the end of the honest game's row and the next heading, so it proves that
  // this row is the last one ranked, although the boasted game states a higher score.
  EXPECT_THAT(scores.out, HasSubstr("2026-12-01 10:00     300\nNot among the best:\n -  "));
  EXPECT_THAT(scores.out, HasSubstr("(its replay does not reach this score)\n"));

  const ChildRun none = run_child(
      {"env", "XDG_STATE_HOME=" + (w.path() / "none").string(), VELOTA_DESKTOP_PATH, "--scores"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_THAT(none.out, HasSubstr("No games kept yet"));
}

// Nothing in best/ holds --scores up: a FIFO, a link and a device are
// passed over, and its table must reach standard output.
TEST(Scores, NothingInTheFolderHoldsTheTableUpAndItsOutputMustArrive) {
  SimWorkspace w;
  ASSERT_EQ(record_defended_game(w, "run.vrec").exit_code, 0);
  const std::string good = file_text(w.file("run.vrec"));
  const fs::path kept = w.path() / "state" / "velota" / "best";
  fs::create_directories(kept);
  write_file(kept / "2026-12-01T10-00-00Z.vrec", good);
  // Opening a FIFO to read blocks until a writer comes, and none ever does here.
  ASSERT_EQ(mkfifo((kept / "2026-12-02T10-00-00Z.vrec").c_str(), 0600), 0);
  // The link leads to a good recording: if it were followed, there would be a second valid game to
  // rank.
  fs::create_symlink(w.file("run.vrec"), kept / "2026-12-03T10-00-00Z.vrec");
  // Reading /dev/zero never comes to an end.
  fs::create_symlink("/dev/zero", kept / "2026-12-04T10-00-00Z.vrec");
  const std::vector<std::string> scores_command = {
      "env",
      "XDG_STATE_HOME=" + (w.path() / "state").string(),
      VELOTA_DESKTOP_PATH,
      "--data",
      w.data().string(),
      "--scores"};
  ChildOptions limited;
  limited.time_limit = std::chrono::seconds(60);
  const ChildRun scores = run_child(scores_command, limited);
  EXPECT_FALSE(scores.timed_out);
  EXPECT_EQ(scores.exit_code, 0) << scores.err;
  EXPECT_THAT(scores.out, HasSubstr(" 1  "));
  EXPECT_THAT(scores.out, Not(HasSubstr("\n 2  ")));

  // Each write to /dev/full fails for lack of space. The command is the one that has just
  // succeeded, so only the output differs.
  limited.stdout_file = "/dev/full";
  const ChildRun full = run_child(scores_command, limited);
  EXPECT_EQ(full.exit_code, 1) << full.err;
  EXPECT_THAT(full.err, HasSubstr("cannot write standard output"));
}

}  // namespace
}  // namespace velota::testing
