// The games the desktop keeps: the last ten, and the ten best by their best
// score, the older first among equals; files that are not replays are no
// games of the table.
#include "hosts/desktop/game_keeping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "hosts/common/replay/replay_file.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;

Replay game_of(long best) {
  Replay replay;
  replay.program = "test";
  replay.data = "0000000000000000";
  replay.end.best_score = best;
  replay.end.score = best / 2;
  replay.end.frames = static_cast<int>(best);
  replay.checks = std::string(static_cast<std::size_t>(best), 'A');
  return replay;
}

std::size_t files_in(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

TEST(GameKeeping, KeepsTheLastTenAndTheTenBest) {
  testing::TempDir dir;
  const auto start = std::chrono::system_clock::now();
  // Scores 0, 5, ..., 70, then 35 again: all in one second, so the names differ by a count.
  std::vector<long> scores;
  for (long s = 0; s <= 70; s += 5) scores.push_back(s);
  scores.push_back(35);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    ASSERT_EQ(keep_game(dir.path(), game_of(scores[i]), start + std::chrono::hours(i)),
              std::nullopt);
  }
  EXPECT_EQ(files_in(dir.path() / "last"), kLastGamesKept);
  const std::vector<KeptGame> best = best_games(dir.path());
  ASSERT_EQ(best.size(), kBestGamesKept);
  const std::vector<long> expected = {70, 65, 60, 55, 50, 45, 40, 35, 35, 30};
  for (std::size_t i = 0; i < best.size(); ++i) {
    EXPECT_EQ(best[i].replay.end.best_score, expected[i]) << i;
  }
  EXPECT_LT(best[7].file.filename(), best[8].file.filename()) << "the older 35 first";
  EXPECT_EQ(files_in(dir.path() / "best"), kBestGamesKept);
  // Neither a game without points nor one below the ten best enters.
  ASSERT_EQ(keep_game(dir.path(), game_of(10), start + std::chrono::hours(99)), std::nullopt);
  EXPECT_EQ(best_games(dir.path()).back().replay.end.best_score, 30);
}

TEST(GameKeeping, ProgramsKeepingGamesInTheSameSecondEachKeepTheirs) {
  testing::TempDir dir;
  const auto when = std::chrono::system_clock::now();
  constexpr int kKeepers = 8;
  std::vector<std::optional<std::string>> problems(kKeepers);
  std::vector<std::thread> keepers;
  for (int i = 0; i < kKeepers; ++i) {
    keepers.emplace_back(
        [&, i] { problems[i] = keep_game(dir.path(), game_of(5 * (i + 1)), when); });
  }
  for (std::thread& keeper : keepers) keeper.join();
  for (const std::optional<std::string>& problem : problems) EXPECT_EQ(problem, std::nullopt);
  std::set<long> kept;
  for (const auto& file : fs::directory_iterator(dir.path() / "last")) {
    ASSERT_EQ(file.path().extension(), ".vrec") << "a temporary file stayed: " << file.path();
    kept.insert(read_replay_file(file.path()).value().end.best_score);
  }
  EXPECT_EQ(kept, (std::set<long>{5, 10, 15, 20, 25, 30, 35, 40}));
}

TEST(GameKeeping, TheTableMarksAnEntryWhoseReplayDoesNotStand) {
  testing::TempDir dir;
  const auto when = std::chrono::system_clock::now();
  ASSERT_EQ(keep_game(dir.path(), game_of(40), when), std::nullopt);
  ASSERT_EQ(keep_game(dir.path(), game_of(90), when), std::nullopt);
  testing::write_file(dir.path() / "best" / "not-a-game.vrec", "hello\n");
  const std::vector<KeptGame> best = best_games(dir.path());
  ASSERT_EQ(best.size(), 2u);
  const std::string table = scores_table(best, [](const Replay& replay) {
    ReplayVerdict verdict;
    if (replay.end.best_score == 90) verdict.difference = ReplayDifference{};
    return verdict;
  });
  const std::string date = best[0].date;
  EXPECT_EQ(date.size(), 16u) << date;
  EXPECT_EQ(table,
            " #   score  level  date              frames\n"
            " 1      90      1  " +
                date +
                "      90  (its replay does not reach this score)\n"
                " 2      40      1  " +
                date + "      40\n");
}

TEST(GameKeeping, TheFolderFollowsXdgStateHome) {
  EXPECT_EQ(games_directory("/s", "/h"), fs::path("/s/velota"));
  EXPECT_EQ(games_directory(nullptr, "/h"), fs::path("/h/.local/state/velota"));
  EXPECT_EQ(games_directory("relative", "/h"), fs::path("/h/.local/state/velota"));
  EXPECT_EQ(games_directory("", nullptr), std::nullopt);
}

}  // namespace
}  // namespace velota
