// F12's screenshots: a PNG of the picture as the player sees it (see
// crisp_four_by_three), into the pictures folder, named by the date and time.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "hosts/common/frame.h"

namespace velota {

// The XDG pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line
// of user-dirs.dirs in the configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), when that folder exists; else the home folder.
std::filesystem::path pictures_folder(const char* xdg_pictures_dir, const char* xdg_config_home,
                                      const char* home);

// Names tried for the screenshots of one second before giving up.
inline constexpr int kMostScreenshotNames = 100'000;

// The number'th name of a screenshot of that second in the folder:
// "velota-2026-12-24-081530.png" for 1, then with "-2", "-3", ...
std::filesystem::path screenshot_name(const std::filesystem::path& folder, const std::tm& local,
                                      int number);

// Puts the PNG's bytes into the folder under the first of those names that
// nothing holds, created there and then (another instance may be saving in
// the same second): never through a symbolic link, never over a file, and
// whole or not at all. The path, or nullopt with `error` set. Each system's
// part is in its folder.
std::optional<std::filesystem::path> save_under_free_name(const std::filesystem::path& folder,
                                                          const std::tm& local,
                                                          std::span<const std::uint8_t> png,
                                                          std::string* error = nullptr);

// Writes the screenshot of `frame` into the pictures folder of this
// process's environment; the line for standard error either way.
std::string save_screenshot(const Frame& frame);

}  // namespace velota
