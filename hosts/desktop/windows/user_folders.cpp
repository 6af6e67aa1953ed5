/*
 * Finds the player's folders through the shell's known folders, and converts times with the
 * Microsoft runtime's functions. A folder Windows cannot name leaves its field empty, except the
 * pictures, which fall back to the current directory.
 */
#include "hosts/desktop/user_folders.h"

// Windows' own types first, which the shell's header needs.
#include <shlobj.h>
#include <windows.h>

#include <ctime>

namespace velota {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<fs::path> found;
  if (SUCCEEDED(result) && path != nullptr) found = fs::path(path);
  // The shell allocates the string and the caller frees it, after a failure too; freeing null does
  // nothing.
  CoTaskMemFree(path);
  return found;
}

}  // namespace

UserFolders user_folders() {
  UserFolders folders;
  if (const auto roaming = known_folder(FOLDERID_RoamingAppData)) {
    folders.settings_file = *roaming / L"Velota" / L"velota.conf";
  }
  if (const auto local = known_folder(FOLDERID_LocalAppData)) {
    folders.games = *local / L"Velota";
  }
  // Set even when the games folder was found, so it means something only while games is empty.
  folders.no_games_why = "Windows names no Local AppData folder (%LOCALAPPDATA%) for this user";
  folders.pictures = known_folder(FOLDERID_Pictures).value_or(fs::current_path());
  if (const auto profile = known_folder(FOLDERID_Profile)) folders.home = profile->string();
  return folders;
}

std::tm local_time(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

// _mkgmtime normalises the fields it is given, which here changes only the by-value copy.
std::time_t time_of_utc(std::tm utc) { return _mkgmtime(&utc); }

std::tm utc_time(std::time_t when) {
  std::tm utc{};
  gmtime_s(&utc, &when);
  return utc;
}

}  // namespace velota
