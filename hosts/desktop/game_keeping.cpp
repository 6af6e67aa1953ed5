#include "hosts/desktop/game_keeping.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "hosts/common/replay/replay_file.h"

namespace velota {

namespace {

namespace fs = std::filesystem;

// "2026-12-26T00-05-12": sorts as the time does and is a valid file name.
std::string stamp(std::chrono::system_clock::time_point when) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&whole, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
  return text;
}

// "2026-12-26 00:05" from a file named by stamp().
std::string date_of(const fs::path& file) {
  std::string name = file.stem().string();
  if (name.size() < 16 || name[10] != 'T') return "?";
  std::string date = name.substr(0, 10) + ' ' + name.substr(11, 5);
  date[13] = ':';
  return date;
}

std::vector<fs::path> replays_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".vrec") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool better(const KeptGame& a, const KeptGame& b) {
  if (a.replay.end.best_score != b.replay.end.best_score) {
    return a.replay.end.best_score > b.replay.end.best_score;
  }
  return a.file.filename() < b.file.filename();
}

std::vector<KeptGame> read_all(const fs::path& dir) {
  std::vector<KeptGame> games;
  for (const fs::path& file : replays_in(dir)) {
    // One not ours, or damaged, is not a game of the table.
    if (std::optional<Replay> replay = read_replay_file(file)) {
      games.push_back({file, date_of(file), std::move(*replay)});
    }
  }
  std::sort(games.begin(), games.end(), better);
  return games;
}

}  // namespace

std::optional<fs::path> games_directory(const char* xdg_state_home, const char* home) {
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
    return fs::path(xdg_state_home) / "velota";
  }
  if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local/state/velota";
  return std::nullopt;
}

std::optional<std::string> keep_game(const fs::path& dir, const Replay& replay,
                                     std::chrono::system_clock::time_point when) {
  std::error_code error;
  const fs::path last = dir / "last";
  const fs::path best = dir / "best";
  fs::create_directories(last, error);
  fs::create_directories(best, error);
  if (error) return "cannot make " + last.string() + ": " + error.message();
  const std::string base = stamp(when);
  if (auto problem = add_replay_file(last, base, replay)) return problem;
  std::vector<fs::path> lasts = replays_in(last);
  for (std::size_t i = 0; i + kLastGamesKept < lasts.size(); ++i) fs::remove(lasts[i], error);

  if (replay.end.best_score <= 0) return std::nullopt;
  std::vector<KeptGame> bests = read_all(best);
  if (bests.size() >= kBestGamesKept &&
      bests[kBestGamesKept - 1].replay.end.best_score >= replay.end.best_score) {
    return std::nullopt;
  }
  if (auto problem = add_replay_file(best, base, replay)) return problem;
  bests = read_all(best);
  for (std::size_t i = kBestGamesKept; i < bests.size(); ++i) fs::remove(bests[i].file, error);
  return std::nullopt;
}

std::vector<KeptGame> best_games(const fs::path& dir) {
  std::vector<KeptGame> games = read_all(dir / "best");
  if (games.size() > kBestGamesKept) games.resize(kBestGamesKept);
  return games;
}

std::string scores_table(const std::vector<KeptGame>& games,
                         const std::function<ReplayVerdict(const Replay&)>& check) {
  std::string table = " #   score  level  date              frames\n";
  int rank = 0;
  for (const KeptGame& game : games) {
    const ReplayEnd& end = game.replay.end;
    char line[128];
    std::snprintf(line, sizeof line, "%2d  %6ld  %5d  %-16s  %6d", ++rank, end.best_score,
                  end.best_level, game.date.c_str(), end.frames);
    table += line;
    const ReplayVerdict verdict = check(game.replay);
    if (!verdict.stands()) {
      table += verdict.other_data ? "  (recorded with other data: not checked)"
                                  : "  (its replay does not reach this score)";
    }
    table += '\n';
  }
  return table;
}

}  // namespace velota
