// Where the desktop keeps the games it played, as replays: the last ones
// and the ten best, in $XDG_STATE_HOME/velota (else ~/.local/state/velota),
// in the folders last/ and best/. The game itself saves nothing; this is
// the program's record of it, outside the game's pictures.
//
// A kept game is named by the time it was kept, in UTC
// ("2026-12-26T00-05-12Z.vrec", then -2, -3, ... within the same second),
// so the names sort as the games were kept whatever the clock's zone. Only
// regular files with such a name that begin as a replay are ever removed;
// a link in place of last/ or best/ is refused, not followed.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/replay/replay_check.h"
#include "hosts/common/replay/replay_format.h"

namespace velota {

inline constexpr std::size_t kLastGamesKept = 10;
inline constexpr std::size_t kBestGamesKept = 10;

std::optional<std::filesystem::path> games_directory(const char* xdg_state_home, const char* home);

// Whether a replay stands, as check_replay says on the data being played.
using ReplayChecker = std::function<ReplayVerdict(const Replay&)>;

// Keeps the game in last/ and, when it stands and its best score is among
// the ten best that stand, in best/; drops what falls out of either (of
// best/ only games that stand). Each folder is kept where it can be: returns
// every problem, each naming its folder or file (empty when all went well).
std::vector<std::string> keep_game(const std::filesystem::path& dir, const Replay& replay,
                                   std::chrono::system_clock::time_point when,
                                   const ReplayChecker& check);

struct KeptGame {
  std::filesystem::path file;
  std::string date;  // local time it was kept, "YYYY-MM-DD HH:MM"
  Replay replay;
  ReplayVerdict verdict;
};

struct BestGames {
  std::vector<KeptGame> ranked;  // the ten best that stand, best first
  std::vector<KeptGame> apart;   // the others: not checked, or not standing
};

// The games of best/, each checked; files that are not replays are left out.
// Among equal scores the one kept earlier comes first.
BestGames best_games(const std::filesystem::path& dir, const ReplayChecker& check);

// The table `velota --scores` prints: the ten best, then the others apart
// with why they do not rank.
std::string scores_table(const BestGames& games);

}  // namespace velota
