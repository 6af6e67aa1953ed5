/*
 * Finds the user's places from the environment, and converts between time_t and calendar time.
 */
#include "hosts/desktop/user_folders.h"

#include <cstdlib>
#include <ctime>

#include "hosts/desktop/game_keeping.h"
#include "hosts/desktop/screenshots.h"
#include "hosts/desktop/settings_file.h"

namespace velota {

UserFolders user_folders() {
  const char* home = std::getenv("HOME");
  UserFolders folders;
  folders.settings_file = settings_file_path(std::getenv("XDG_CONFIG_HOME"), home);
  folders.games = games_directory(std::getenv("XDG_STATE_HOME"), home);
  // Set even when a games directory was found, so it means something only while `games` is empty.
  folders.no_games_why = "neither XDG_STATE_HOME nor HOME is set";
  folders.pictures =
      pictures_folder(std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"), home);
  // Building it from a null pointer would be undefined.
  if (home != nullptr) folders.home = home;
  return folders;
}

std::tm local_time(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

// Taken by value because timegm normalises its argument: 32 January becomes 1 February.
std::time_t time_of_utc(std::tm utc) { return timegm(&utc); }

std::tm utc_time(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  return utc;
}

}  // namespace velota
