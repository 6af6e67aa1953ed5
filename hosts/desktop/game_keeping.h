// Where the desktop keeps the games it played, as replays: the last ones
// and the ten best, in $XDG_STATE_HOME/velota (else ~/.local/state/velota),
// in the folders last/ and best/. The game itself saves nothing; this is
// the program's record of it, outside the game's pictures.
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

// Keeps the game in last/ and, when its best score is among the ten best,
// in best/; drops what falls out of either. Returns what went wrong, if
// anything (the game is kept where it could be).
std::optional<std::string> keep_game(const std::filesystem::path& dir, const Replay& replay,
                                     std::chrono::system_clock::time_point when);

struct KeptGame {
  std::filesystem::path file;
  std::string date;  // local time it was played, "YYYY-MM-DD HH:MM"
  Replay replay;
};

// The ten best, best first (the earlier first among equal scores); files
// that are not replays are left out.
std::vector<KeptGame> best_games(const std::filesystem::path& dir);

// The table `velota --scores` prints; each entry checked by `check`, and
// one whose replay does not reach its score marked.
std::string scores_table(const std::vector<KeptGame>& games,
                         const std::function<ReplayVerdict(const Replay&)>& check);

}  // namespace velota
