// Where the game keeps what it writes for the player, as the system names
// those places: on Linux the XDG folders (settings under
// $XDG_CONFIG_HOME/velota, the games kept under $XDG_STATE_HOME/velota,
// screenshots in the pictures folder of user-dirs.dirs); on Windows
// %APPDATA%\Velota\velota.conf, %LOCALAPPDATA%\Velota and the Pictures
// known folder. Each system's part is in its folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace velota {

struct UserFolders {
  std::optional<std::filesystem::path> settings_file;  // none: nowhere to look
  std::optional<std::filesystem::path> games;          // none: nowhere to keep them
  std::string no_games_why;                            // when there are none, why
  std::filesystem::path pictures;
  std::optional<std::string> home;  // what a setting's leading "~/" stands for
};

UserFolders user_folders();

// The local time of day of a moment of the system clock, and the same
// moment in UTC.
std::tm local_time(std::time_t when);
std::tm utc_time(std::time_t when);
// The moment a time of day in UTC names (-1 for none).
std::time_t time_of_utc(std::tm utc);

}  // namespace velota
