// The games the desktop keeps: the last ten, and the ten best by their best
// score, the older first among equals; files that are not replays are no
// games of the table.
#include "hosts/desktop/game_keeping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "hosts/common/replay/replay_file.h"
#include "tests/support/file_system.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One number sets the best score, the frames and the length of the checks, so a test can tell
// games apart by score or by frames. Frames and checks have to match, or the file would be refused
// when read back. The number must not be negative, as it becomes a string length.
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

// Every game stands, as the check says of a game played on this data.
ReplayVerdict stands(const Replay& /*replay*/) { return {}; }

// The replays of a folder (its regular .vrec files).
std::vector<fs::path> kept_replays(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // is_regular_file follows links, so a link to a replay would pass it; is_symlink is what
    // leaves such a link out.
    if (entry.path().extension() == ".vrec" && entry.is_regular_file() && !entry.is_symlink()) {
      files.push_back(entry.path());
    }
  }
  return files;
}

// Counts every entry, whatever its name or type, so a leftover that is no replay shows up in the
// count too.
std::size_t files_in(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

TEST(GameKeeping, KeepsTheLastTenAndTheTenBest) {
  testing::TempDir dir;
  const auto start = std::chrono::system_clock::now();
  // Scores 0, 5, ..., 70, then 35 again: all in one second, so the names differ by a count.
  std::vector<long> scores;
  // Fifteen scores and the second 35 make sixteen games, enough to overflow both folders. The two
  // 35s are games 7 and 15, kept eight hours apart.
  for (long s = 0; s <= 70; s += 5) scores.push_back(s);
  scores.push_back(35);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // keep_game returns the problems it met, so an empty list means the game was kept without
    // trouble.
    ASSERT_EQ(keep_game(dir.path(), game_of(scores[i]), start + std::chrono::hours(i), stands),
              std::vector<std::string>{});
  }
  EXPECT_EQ(files_in(dir.path() / "last"), kLastGamesKept);
  const std::vector<KeptGame> best = best_games(dir.path(), stands).ranked;
  ASSERT_EQ(best.size(), kBestGamesKept);
  // The ten best of the sixteen: both 35s have a place, 30 takes the last one, and 25 and below
  // are out.
  const std::vector<long> expected = {70, 65, 60, 55, 50, 45, 40, 35, 35, 30};
  for (std::size_t i = 0; i < best.size(); ++i) {
    EXPECT_EQ(best[i].replay.end.best_score, expected[i]) << i;
  }
  // The names begin with the date and time, so for games of different hours the smaller name is
  // the older game.
  EXPECT_LT(best[7].file.filename(), best[8].file.filename()) << "the older 35 first";
  EXPECT_EQ(files_in(dir.path() / "best"), kBestGamesKept);
  // Neither a game without points nor one below the ten best enters.
  ASSERT_EQ(keep_game(dir.path(), game_of(10), start + std::chrono::hours(99), stands),
            std::vector<std::string>{});
  // The 10 was the newest game of all, yet the last place still belongs to 30: being recent does
  // not help a game into the best.
  EXPECT_EQ(best_games(dir.path(), stands).ranked.back().replay.end.best_score, 30);
}

TEST(GameKeeping, ProgramsKeepingGamesInTheSameSecondEachKeepTheirs) {
  testing::TempDir dir;
  const auto when = std::chrono::system_clock::now();
  constexpr int kKeepers = 8;
  // Sized before the threads start, so each thread writes to its own element and the vector never
  // moves under them. Eight games also stay below the ten kept, so none may be missing at the end.
  std::vector<std::vector<std::string>> problems(kKeepers);
  std::vector<std::thread> keepers;
  for (int i = 0; i < kKeepers; ++i) {
    // The index is copied because the loop changes it while threads run; what is taken by
    // reference outlives them, as they are joined below.
    keepers.emplace_back(
        [&, i] { problems[i] = keep_game(dir.path(), game_of(5 * (i + 1)), when, stands); });
  }
  for (std::thread& keeper : keepers) keeper.join();
  for (const std::vector<std::string>& problem : problems) EXPECT_EQ(problem.size(), 0u);
  std::set<long> kept;
  for (const auto& file : fs::directory_iterator(dir.path() / "last")) {
    ASSERT_EQ(file.path().extension(), ".vrec") << "a temporary file stayed: " << file.path();
    kept.insert(read_replay_file(file.path()).value().end.best_score);
  }
  // The scores differ, so a game overwritten by another of the same second would leave a gap in
  // this set.
  EXPECT_EQ(kept, (std::set<long>{5, 10, 15, 20, 25, 30, 35, 40}));
}

TEST(GameKeeping, TheTableListsAnEntryWhoseReplayDoesNotStandApart) {
  testing::TempDir dir;
  const auto when = std::chrono::system_clock::now();
  ASSERT_EQ(keep_game(dir.path(), game_of(40), when, stands).size(), 0u);
  ASSERT_EQ(keep_game(dir.path(), game_of(90), when, stands).size(), 0u);
  // The extension is that of a replay but the content is not, so it must appear neither in the
  // ranking nor among the entries apart.
  testing::write_file(dir.path() / "best" / "not-a-game.vrec", "hello\n");
  const BestGames best = best_games(dir.path(), [](const Replay& replay) {
    ReplayVerdict verdict;
    // A difference that is set, even one with default contents, makes the replay not stand. The 90
    // would otherwise lead the table.
    if (replay.end.best_score == 90) verdict.difference = ReplayDifference{};
    return verdict;
  });
  ASSERT_EQ(best.ranked.size(), 1u);
  ASSERT_EQ(best.apart.size(), 1u);
  const std::string table = scores_table(best);
  // Taken from the result because the game was kept at the current time. Both games share that
  // time, so one date serves both rows; 16 characters is the length of 2027-01-01 10:00.
  const std::string date = best.ranked[0].date;
  EXPECT_EQ(date.size(), 16u) << date;
  EXPECT_EQ(table,
            " #   score  level  date              frames\n"
            " 1      40      1  " +
                date +
                "      40\n"
                "Not among the best:\n"
                " -      90      1  " +
                date + "      90  (its replay does not reach this score)\n");
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted to be compared.
  std::sort(names.begin(), names.end());
  return names;
}

// last/ keeps the ten kept last, by when each was kept: whatever the zone
// or the clock says, and whatever else lies in the folder.
TEST(GameKeeping, LastKeepsTheTenKeptLastAndRemovesOnlyItsOwnFiles) {
  const auto noon = std::chrono::system_clock::from_time_t(1'800'000'000);
  // In the first case the last game kept has the earliest name, so removal by name would take it.
  // In the second, a name ending in -10 sorts before one ending in -2, so removal by name would
  // take the wrong games. In the third, the link sorts after all ten games and must not use up one
  // of their places.
  struct Case {
    std::string name;
    std::vector<std::chrono::system_clock::time_point> kept;  // in the order kept
    std::string planted;       // a link at a name of the future, if any
    std::size_t newest_stays;  // how many of the last kept must be there
  } cases[] = {
      {"ten at noon, then one a day earlier (a clock moved back)",
       {noon, noon + 1s, noon + 2s, noon + 3s, noon + 4s, noon + 5s, noon + 6s, noon + 7s,
        noon + 8s, noon + 9s, noon - 24h},
       "",
       1},
      {"twelve in the same second (-10 after -2)",
       std::vector<std::chrono::system_clock::time_point>(12, noon), "", 10},
      {"a link at a name of the future",
       std::vector<std::chrono::system_clock::time_point>(10, noon), "2099-01-01T00-00-00Z.vrec",
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.planted.empty() && !testing::kLinksCanBeMade) continue;
    testing::TempDir dir;
    const fs::path last = dir.path() / "last";
    const fs::path outside = dir.path() / "outside.vrec";
    // The target is a valid replay, so only its being reached through a link can keep it from
    // counting as a game.
    testing::write_file(outside, write_replay(game_of(1)));
    if (!c.planted.empty()) {
      fs::create_directories(last);
      testing::make_symlink(outside, last / c.planted);
    }
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      // Each game's frames say which it was.
      ASSERT_EQ(keep_game(dir.path(), game_of(static_cast<long>(i) + 1), c.kept[i], stands).size(),
                0u);
    }
    std::set<int> frames;
    for (const fs::path& file : kept_replays(last)) {
      frames.insert(read_replay_file(file).value().end.frames);
    }
    // Each game has its own number of frames, so the size of the set is the number of games kept;
    // the planted link is not read.
    EXPECT_EQ(frames.size(), kLastGamesKept);
    // With twelve games and ten to stay, the loop starts at index 2 and asks for games 3 to 12.
    // With eleven and one to stay, it asks for game 11 alone.
    for (std::size_t i = c.kept.size() - c.newest_stays; i < c.kept.size(); ++i) {
      EXPECT_TRUE(frames.contains(static_cast<int>(i) + 1)) << "game " << i + 1 << " is gone";
    }
    EXPECT_TRUE(fs::exists(outside));
    if (!c.planted.empty()) {
      EXPECT_TRUE(fs::is_symlink(last / c.planted));
    }
  }
}

TEST(GameKeeping, TheNamesAreOfUtcWhateverTheZone) {
  testing::TempDir dir;
  const auto when = std::chrono::system_clock::from_time_t(1'800'000'000);  // 2027-01-15 08:00 UTC
  ASSERT_EQ(keep_game(dir.path(), game_of(5), when, stands).size(), 0u);
  // Nothing here sets a zone: wherever the test runs, the hour must be 08, not the local one.
  EXPECT_EQ(names_in(dir.path() / "last"), std::vector<std::string>{"2027-01-15T08-00-00Z.vrec"});
}

// Each folder is kept where it can be, each failure named; a link in place
// of a folder is refused, and nothing behind it is touched.
TEST(GameKeeping, AFolderThatCannotBeUsedIsNamedAndTheOtherStillKeeps) {
  struct Case {
    std::string name;
    std::string folder;  // last or best
    // Receives the path where the folder would be, then the folder of replays that must stay
    // untouched.
    std::function<void(const fs::path&, const fs::path&)> spoil;
    std::string says;
  } cases[] = {
      {"last is a file", "last",
       [](const fs::path& at, const fs::path&) { testing::write_file(at, "x"); },
       "is not a folder"},
      {"last is a dangling link", "last",
       [](const fs::path& at, const fs::path& elsewhere) {
         // The target does not exist, so a check that follows links would find nothing here; the
         // link itself has to be noticed.
         testing::make_symlink(elsewhere / "gone", at);
       },
       "is a link"},
      {"last is a link to a folder of replays", "last",
       [](const fs::path& at, const fs::path& elsewhere) { testing::make_symlink(elsewhere, at); },
       "is a link"},
      {"best is a link to a folder of replays", "best",
       [](const fs::path& at, const fs::path& elsewhere) { testing::make_symlink(elsewhere, at); },
       "is a link"},
  };
  const auto when = std::chrono::system_clock::from_time_t(1'800'000'000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.says == "is a link" && !testing::kLinksCanBeMade) continue;
    testing::TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // Twelve replays are more than a folder keeps, and their names are older than the new game's,
    // so clearing up through the link would remove some. The count at the end, from 2 to 13, keeps
    // the names distinct when the seconds repeat after ten.
    for (int i = 0; i < 12; ++i) {
      testing::write_file(elsewhere / ("2000-01-01T00-00-0" + std::to_string(i % 10) + "Z-" +
                                       std::to_string(i + 2) + ".vrec"),
                          write_replay(game_of(1000 + i)));
    }
    fs::create_directories(dir.path());
    c.spoil(dir.path() / c.folder, elsewhere);
    const std::vector<std::string> problems = keep_game(dir.path(), game_of(50), when, stands);
    // Exactly one problem: the spoilt folder is reported and the other one raises none.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], ::testing::HasSubstr((dir.path() / c.folder).string() + " " + c.says));
    const fs::path other = dir.path() / (c.folder == "last" ? "best" : "last");
    EXPECT_EQ(kept_replays(other).size(), 1u) << "the other folder keeps the game";
    // Still twelve means that nothing was removed through the link and the new game was not
    // written there.
    EXPECT_EQ(names_in(elsewhere).size(), 12u);
  }
}

// Entries that cannot be checked (recorded with other data) or do not stand
// are listed apart: they neither take places nor push out a game that stands.
TEST(GameKeeping, OnlyGamesThatStandTakePlacesAmongTheBest) {
  testing::TempDir dir;
  const fs::path best = dir.path() / "best";
  fs::create_directories(best);
  // Nine entries from other data, all scoring far above the games kept below. If they took places,
  // only one would be left and the 40 would push out the 30.
  for (int i = 0; i < 9; ++i) {
    Replay other = game_of(5000 + i);
    other.data = "ffffffffffffffff";
    testing::write_file(best / ("2027-01-01T00-00-0" + std::to_string(i) + "Z.vrec"),
                        write_replay(other));
  }
  const auto checked = [](const Replay& replay) {
    ReplayVerdict verdict;
    verdict.other_data = replay.data != "0000000000000000";
    return verdict;
  };
  const auto when = std::chrono::system_clock::from_time_t(1'800'000'000);
  ASSERT_EQ(keep_game(dir.path(), game_of(30), when, checked).size(), 0u);
  ASSERT_EQ(keep_game(dir.path(), game_of(40), when + 1s, checked).size(), 0u);
  const BestGames games = best_games(dir.path(), checked);
  ASSERT_EQ(games.ranked.size(), 2u);
  EXPECT_EQ(games.ranked[0].replay.end.best_score, 40);
  EXPECT_EQ(games.ranked[1].replay.end.best_score, 30);
  // The folder now holds eleven entries, nine apart and two ranked: those apart are not removed to
  // make room.
  EXPECT_EQ(games.apart.size(), 9u);
  // The entries apart are also listed from the highest score down.
  EXPECT_EQ(games.apart[0].replay.end.best_score, 5008);
  // A game whose own replay does not stand is not among the best either.
  const std::vector<std::string> problems =
      keep_game(dir.path(), game_of(90), when + 2s, [](const Replay&) {
        ReplayVerdict verdict;
        verdict.difference = ReplayDifference{};
        return verdict;
      });
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], ::testing::HasSubstr("does not stand"));
  // This check would accept the 90, since its data matches, so a count of two shows that the game
  // was never put among the best.
  EXPECT_EQ(best_games(dir.path(), checked).ranked.size(), 2u);
}

TEST(GameKeeping, AScoreOfTenDigitsKeepsTheTablesColumns) {
  BestGames games;
  games.ranked.push_back({"a.vrec", "2027-01-01 10:00", game_of(40), {}});
  games.apart.push_back({"b.vrec", "2027-01-02 10:00", game_of(1), {}});
  // Set afterwards because game_of would build a string of checks as long as the score, here a
  // billion characters.
  games.apart.back().replay.end.best_score = 1'000'000'000;
  games.apart.back().verdict.other_data = true;
  const std::string table = scores_table(games);
  std::vector<std::string> lines;
  // Each line must end in a line break, the last one too: without it find returns npos, and adding
  // 1 would bring the loop back to the start.
  for (std::size_t at = 0; at < table.size();) {
    const std::size_t end = table.find('\n', at);
    lines.push_back(table.substr(at, end - at));
    at = end + 1;
  }
  // The header, the ranked game, the line that introduces the entries apart, and the one entry
  // apart.
  ASSERT_EQ(lines.size(), 4u) << table;
  // The level, the date and the frames stand under their headers on every row.
  const std::size_t level_end = lines[0].find("level") + 5;
  // Dates are compared from where their header starts, levels and frames from where theirs ends,
  // because numbers are aligned to the right.
  const std::size_t date_at = lines[0].find("date");
  const std::size_t frames_end = lines[0].find("frames") + 6;
  for (const std::size_t row : {1u, 3u}) {
    SCOPED_TRACE(lines[row]);
    EXPECT_EQ(lines[row].substr(level_end - 2, 3), " 1 ");
    EXPECT_EQ(lines[row].substr(date_at, 4), "2027");
    // The frames are those game_of set, 40 and 1; the score raised afterwards did not change them.
    EXPECT_EQ(lines[row].substr(frames_end - 2, 2), row == 1 ? "40" : " 1");
  }
  EXPECT_THAT(lines[3], ::testing::HasSubstr("1000000000"));
}

TEST(GameKeeping, TheFolderFollowsXdgStateHome) {
  EXPECT_EQ(games_directory("/s", "/h"), fs::path("/s/velota"));
  EXPECT_EQ(games_directory(nullptr, "/h"), fs::path("/h/.local/state/velota"));
  // A relative path is passed over as if the variable were not set, as the XDG rules ask.
  EXPECT_EQ(games_directory("relative", "/h"), fs::path("/h/.local/state/velota"));
  // With no usable state folder and no home there is no place to keep games, and the result is
  // empty rather than a guess.
  EXPECT_EQ(games_directory("", nullptr), std::nullopt);
}

}  // namespace
}  // namespace velota
