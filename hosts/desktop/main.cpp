// velota: the game on the desktop. It reads its pictures from the data
// directory chosen at start (--data, VELOTA_DATA, the settings file, the
// installed data); the other options only choose how it is shown and
// sounded, first from the settings file and then from the command line.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/data_directory.h"
#include "hosts/common/plain_failure.h"
#include "hosts/common/posix_data_files.h"
#include "hosts/common/replay/replay_check.h"
#include "hosts/common/replay/replay_file.h"
#include "hosts/common/replay/state_digest.h"
#include "hosts/desktop/command_line.h"
#include "hosts/desktop/desktop_app.h"
#include "hosts/desktop/game_keeping.h"
#include "hosts/desktop/key_translation.h"
#include "hosts/desktop/replay_window.h"
#include "hosts/desktop/settings_file.h"
#include "hosts/desktop/start_trace.h"
#include "hosts/desktop/user_folders.h"
#include "hosts/sim/replay_video.h"
#include "lib/files/output_file.h"
#include "lib/files/program_arguments.h"
#include "lib/files/standard_streams.h"

namespace {

// How long --scores gives the check of one kept game (a game of an hour is
// checked in about a second), and the keeping of a game all its checks.
constexpr std::chrono::seconds kMostCheckTime{5};
constexpr std::chrono::seconds kMostKeepingTime{10};

// Whether a replay stands on the data in `data_dir`: each check given up on
// after `each`, and all of them by `until`.
velota::ReplayChecker checker(
    const std::filesystem::path& data_dir, std::chrono::seconds each,
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max()) {
  return [data_dir, each, until](const velota::Replay& replay) {
    const auto deadline = std::min(until, std::chrono::steady_clock::now() + each);
    return velota::check_replay(replay, std::make_unique<velota::PosixDataFiles>(data_dir),
                                [deadline] { return std::chrono::steady_clock::now() < deadline; });
  };
}

// The game as a replay: where --record asks, and among the games kept (a
// game that never showed a picture is not one to keep). False when
// --record's file could not be written.
bool keep(const velota::Replay& replay, bool showed_a_picture,
          const std::optional<std::filesystem::path>& record,
          const std::optional<std::filesystem::path>& games,
          const std::filesystem::path& data_dir) {
  bool recorded = true;
  if (record) {
    std::string problem;
    if (!velota::write_whole_file(*record, velota::write_replay(replay), &problem)) {
      std::cerr << "velota: " << problem << '\n';
      recorded = false;
    }
  }
  if (games && showed_a_picture) {
    for (const std::string& problem :
         velota::keep_game(*games, replay, std::chrono::system_clock::now(),
                           checker(data_dir, kMostCheckTime,
                                   std::chrono::steady_clock::now() + kMostKeepingTime))) {
      std::cerr << "velota: the game is not kept there: " << problem << '\n';
    }
  }
  return recorded;
}

int print_scores(const velota::UserFolders& folders, const std::filesystem::path& data_dir) {
  const std::optional<std::filesystem::path>& games = folders.games;
  if (!games) {
    std::cerr << "velota: no place for the games: " << folders.no_games_why << '\n';
    return 1;
  }
  const velota::BestGames best = velota::best_games(*games, checker(data_dir, kMostCheckTime));
  if (best.ranked.empty() && best.apart.empty()) {
    std::cout << "No games kept yet in " << (*games / "best").string() << ".\n";
  } else {
    std::cout << velota::scores_table(best);
  }
  if (std::cout.flush()) return 0;
  std::cerr << "velota: cannot write standard output\n";
  return 1;
}

// The keys in force, as lines the settings file takes back.
int print_keys(const velota::KeyMap& keys) {
  std::cout << velota::key_settings_text(keys, velota::desktop_key_names());
  if (std::cout.flush()) return 0;
  std::cerr << "velota: cannot write standard output\n";
  return 1;
}

// The replay as a video, made on the simulated machine as velota-sim makes it.
int make_video(const velota::Replay& replay, const std::filesystem::path& file,
               const std::filesystem::path& data_dir, const velota::sim::VideoChoice& choice) {
  if (const auto problem = velota::sim::make_replay_video(replay, file, data_dir, choice)) {
    std::cerr << "velota: " << *problem << '\n';
    return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  velota::start_stamp("main");
  velota::settle_standard_streams();
  const std::vector<std::string> given = velota::program_arguments(argc, argv);
  const std::vector<std::string_view> arguments(given.begin() + 1, given.end());
  // Help, the version and a bad option need no settings file.
  velota::CommandLine line = velota::parse_command_line(arguments);
  switch (line.action) {
    case velota::CommandLine::Action::help:
    case velota::CommandLine::Action::version:
      std::cout << (line.action == velota::CommandLine::Action::help ? velota::usage_text()
                                                                     : velota::version_text());
      if (std::cout.flush()) return 0;
      std::cerr << "velota: cannot write standard output\n";
      return 1;
    case velota::CommandLine::Action::refuse:
      std::cerr << line.problem;
      return 2;
    case velota::CommandLine::Action::play:
      break;
  }
  velota::Choices settings;
  const velota::UserFolders folders = velota::user_folders();
  const char* home = folders.home ? folders.home->c_str() : nullptr;
  if (folders.settings_file) {
    for (const std::string& warning :
         velota::apply_settings_file(*folders.settings_file, home, settings)) {
      std::cerr << warning << '\n';
    }
  }
  line = velota::parse_command_line(arguments, settings.options);
  if (line.keys) return print_keys(line.options.keys);
  velota::DataDirectorySources sources =
      velota::data_directory_sources(line.data_dir, given[0].c_str());
  sources.settings_file = settings.data_dir;
  const velota::DataDirectory data = velota::choose_data_directory(sources);
  const std::optional<std::filesystem::path>& games = folders.games;
  if (line.scores) return print_scores(folders, data.path);
  if (line.replay_file) {
    std::string refused;
    const std::optional<velota::Replay> read =
        velota::read_replay_file(*line.replay_file, &refused);
    if (!read) {
      std::cerr << "velota: " << refused << '\n';
      return 1;
    }
    const velota::Replay& replay = *read;
    velota::PosixDataFiles here(data.path);
    if (velota::data_fingerprint(here) != replay.data) {
      std::cerr << "velota: " << line.replay_file->string()
                << ": the replay was recorded with other data than " << data.path.string() << "\n";
      return 1;
    }
    if (line.video) return make_video(replay, *line.replay_file, data.path, *line.video);
    velota::ReplayWindow window(line.options, data.path, replay);
    return window.run();
  }
  velota::DesktopApp app(line.options, data.path);
  app.keep_at_a_lost_display([&] {
    keep(app.replay(), app.machine().showed_a_picture(), line.record_file, games, data.path);
  });
  const int status = app.run();
  return keep(app.replay(), app.machine().showed_a_picture(), line.record_file, games, data.path)
             ? status
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever reaches the top of the main thread (the window's) is a fault
  // of this program: its plain line and exit code, not an abort. The game's
  // thread keeps its own (GameSession).
  try {
    return run(argc, argv);
  } catch (const std::exception& fault) {
    std::cerr << velota::internal_error_line("velota", fault.what()) << std::endl;
  } catch (...) {
    std::cerr << velota::internal_error_line("velota", "") << std::endl;
  }
  return velota::kExitInternalError;
}
