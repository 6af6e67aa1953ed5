#include "hosts/desktop/game_keeping.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <tuple>

#include "hosts/common/replay/replay_file.h"
#include "hosts/desktop/user_folders.h"

namespace velota {

namespace {

namespace fs = std::filesystem;

// "2026-12-26T00-05-12Z": UTC, so it sorts as the time does in any zone,
// and a valid file name.
std::string stamp(std::chrono::system_clock::time_point when) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(when);
  const std::tm utc = utc_time(whole);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
  return text;
}

// When a file named by stamp() was kept, and its count within that second
// (1 for the first). Names of the earlier form, in local time without the
// Z, are read as local time.
struct KeptName {
  std::time_t at = 0;
  int count = 1;
  friend bool operator<(const KeptName& a, const KeptName& b) {
    return std::tie(a.at, a.count) < std::tie(b.at, b.count);
  }
};

bool digits(std::string_view text, std::size_t at, std::size_t n, int& value) {
  if (at + n > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

std::optional<KeptName> kept_name(const fs::path& file) {
  if (file.extension() != ".vrec") return std::nullopt;
  const std::string name = file.stem().string();
  std::tm time{};
  constexpr std::size_t kSeparators[] = {4, 7, 10, 13, 16};
  constexpr char kSeparatorChars[] = "--T--";
  for (std::size_t i = 0; i < 5; ++i) {
    if (name.size() <= kSeparators[i] || name[kSeparators[i]] != kSeparatorChars[i]) {
      return std::nullopt;
    }
  }
  int year = 0;
  int month = 0;
  if (!digits(name, 0, 4, year) || !digits(name, 5, 2, month) ||
      !digits(name, 8, 2, time.tm_mday) || !digits(name, 11, 2, time.tm_hour) ||
      !digits(name, 14, 2, time.tm_min) || !digits(name, 17, 2, time.tm_sec)) {
    return std::nullopt;
  }
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  std::size_t at = 19;
  const bool utc = at < name.size() && name[at] == 'Z';
  if (utc) ++at;
  KeptName kept;
  if (at < name.size()) {
    const std::string_view rest = std::string_view(name).substr(at);
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' ||
        !digits(rest, 1, rest.size() - 1, kept.count) || kept.count < 2) {
      return std::nullopt;
    }
  }
  time.tm_isdst = -1;
  kept.at = utc ? time_of_utc(time) : std::mktime(&time);
  if (kept.at == static_cast<std::time_t>(-1)) return std::nullopt;
  return kept;
}

// "2026-12-26 00:05", local time, of a file named by stamp().
std::string date_of(const fs::path& file) {
  const std::optional<KeptName> kept = kept_name(file);
  if (!kept) return "?";
  const std::tm local = local_time(kept->at);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// A game kept in a folder: a regular file of a kept name.
struct KeptFile {
  fs::path path;
  KeptName name;
};

// The regular files of the folder named as kept games, oldest first.
std::vector<KeptFile> kept_files(const fs::path& dir) {
  std::vector<KeptFile> files;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code look;
    if (!fs::is_regular_file(it->symlink_status(look))) continue;
    if (const std::optional<KeptName> name = kept_name(it->path())) {
      files.push_back({it->path(), *name});
    }
  }
  std::sort(files.begin(), files.end(), [](const KeptFile& a, const KeptFile& b) {
    return std::tie(a.name, a.path) < std::tie(b.name, b.path);
  });
  return files;
}

// The folder made if it is not there; the problem if it cannot be used: a
// link is refused, as is anything but a folder.
std::optional<std::string> usable_folder(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir.parent_path(), error);
  fs::create_directory(dir, error);
  std::error_code look;
  const fs::file_status status = fs::symlink_status(dir, look);
  if (fs::is_symlink(status)) return dir.string() + " is a link: games are not kept through it";
  if (fs::is_directory(status)) return std::nullopt;
  if (fs::exists(status)) return dir.string() + " is not a folder";
  return "cannot make " + dir.string() + ": " + (error ? error : look).message();
}

// Removes a kept game this program wrote; the problem, if it could not.
std::optional<std::string> drop(const fs::path& file) {
  std::error_code error;
  if (fs::remove(file, error) || !error) return std::nullopt;
  return "cannot remove " + file.string() + ": " + error.message();
}

bool better(const KeptGame& a, const KeptGame& b) {
  if (a.replay.end.best_score != b.replay.end.best_score) {
    return a.replay.end.best_score > b.replay.end.best_score;
  }
  const std::optional<KeptName> an = kept_name(a.file);
  const std::optional<KeptName> bn = kept_name(b.file);
  if (an && bn && (*an < *bn || *bn < *an)) return *an < *bn;
  return a.file.filename() < b.file.filename();
}

// Every replay among the regular files of best/, checked, the ranked ones
// (all that stand) best first.
BestGames read_best(const fs::path& dir, const ReplayChecker& check) {
  BestGames games;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code look;
    if (it->path().extension() != ".vrec" || !fs::is_regular_file(it->symlink_status(look))) {
      continue;
    }
    // One not ours, or damaged, is not a game of the table.
    if (std::optional<Replay> replay = read_replay_file(it->path(), nullptr, ReplaySource::kept)) {
      KeptGame game{it->path(), date_of(it->path()), std::move(*replay), {}};
      game.verdict = check(game.replay);
      (game.verdict.stands() ? games.ranked : games.apart).push_back(std::move(game));
    }
  }
  std::sort(games.ranked.begin(), games.ranked.end(), better);
  std::sort(games.apart.begin(), games.apart.end(), better);
  return games;
}

std::vector<std::string> keep_last(const fs::path& last, const std::string& base,
                                   const Replay& replay) {
  std::vector<std::string> problems;
  if (auto problem = usable_folder(last)) return {*problem};
  std::string error;
  const std::optional<fs::path> written = add_replay_file(last, base, replay, &error);
  if (!written) return {error};
  // By the time each was kept; the new one stays whatever the clock says.
  std::vector<KeptFile> ours;
  for (const KeptFile& file : kept_files(last)) {
    if (file.path != *written && is_kept_replay_file(file.path)) ours.push_back(file);
  }
  for (std::size_t i = 0; i + kLastGamesKept < ours.size() + 1; ++i) {
    if (auto problem = drop(ours[i].path)) problems.push_back(*problem);
  }
  return problems;
}

std::vector<std::string> keep_best(const fs::path& best, const std::string& base,
                                   const Replay& replay, const ReplayChecker& check) {
  if (replay.end.best_score <= 0) return {};
  if (auto problem = usable_folder(best)) return {*problem};
  const ReplayVerdict verdict = check(replay);
  if (!verdict.stands()) return {"the game's replay does not stand (" + verdict.why() + ")"};
  const std::vector<KeptGame> ranked = read_best(best, check).ranked;
  if (ranked.size() >= kBestGamesKept &&
      ranked[kBestGamesKept - 1].replay.end.best_score >= replay.end.best_score) {
    return {};
  }
  std::string error;
  if (!add_replay_file(best, base, replay, &error)) return {error};
  // The new game took one of the places: what stood last falls out, if it
  // is a game this program kept.
  std::vector<std::string> problems;
  for (std::size_t i = kBestGamesKept - 1; i < ranked.size(); ++i) {
    if (!kept_name(ranked[i].file)) continue;
    if (auto problem = drop(ranked[i].file)) problems.push_back(*problem);
  }
  return problems;
}

int digits_of(long value) { return static_cast<int>(std::to_string(value).size()); }

}  // namespace

std::optional<fs::path> games_directory(const char* xdg_state_home, const char* home) {
  // Only an absolute path counts: "/s" gives "/s/velota", while "s" or an empty value falls
  // through to the home directory.
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
    return fs::path(xdg_state_home) / "velota";
  }
  if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local/state/velota";
  return std::nullopt;
}

std::vector<std::string> keep_game(const fs::path& dir, const Replay& replay,
                                   std::chrono::system_clock::time_point when,
                                   const ReplayChecker& check) {
  const std::string base = stamp(when);
  std::vector<std::string> problems = keep_last(dir / "last", base, replay);
  for (std::string& problem : keep_best(dir / "best", base, replay, check)) {
    problems.push_back(std::move(problem));
  }
  return problems;
}

BestGames best_games(const fs::path& dir, const ReplayChecker& check) {
  BestGames games = read_best(dir / "best", check);
  if (games.ranked.size() > kBestGamesKept) games.ranked.resize(kBestGamesKept);
  return games;
}

std::string scores_table(const BestGames& games) {
  // The score's column as wide as the widest score.
  int width = 6;
  for (const auto* list : {&games.ranked, &games.apart}) {
    for (const KeptGame& game : *list)
      width = std::max(width, digits_of(game.replay.end.best_score));
  }
  const auto line_of = [width](const std::string& rank, const KeptGame& game) {
    const ReplayEnd& end = game.replay.end;
    char line[160];
    std::snprintf(line, sizeof line, "%2s  %*ld  %5d  %-16s  %6d", rank.c_str(), width,
                  end.best_score, end.best_level, game.date.c_str(), end.frames);
    return std::string(line);
  };
  std::string table = " #  " + std::string(static_cast<std::size_t>(width) - 5, ' ') +
                      "score  level  date              frames\n";
  int rank = 0;
  for (const KeptGame& game : games.ranked) table += line_of(std::to_string(++rank), game) + '\n';
  if (games.apart.empty()) return table;
  table += "Not among the best:\n";
  for (const KeptGame& game : games.apart) {
    table += line_of("-", game);
    table += game.verdict.other_data   ? "  (recorded with other data: not checked)"
             : game.verdict.unfinished ? "  (its check took too long: not checked)"
                                       : "  (its replay does not reach this score)";
    table += '\n';
  }
  return table;
}

}  // namespace velota
