// F12's screenshots: a PNG of the picture as the player sees it (see
// crisp_four_by_three), into the pictures folder, named by the date and time.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "hosts/common/frame.h"

namespace velota {

// The XDG pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line
// of user-dirs.dirs in the configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), when that folder exists; else the home folder.
std::filesystem::path pictures_folder(const char* xdg_pictures_dir, const char* xdg_config_home,
                                      const char* home);

// "velota-2026-12-24-081530.png" in the folder, or with "-2", "-3", ...
// when a screenshot of that second is already there.
std::filesystem::path screenshot_path(const std::filesystem::path& folder, const std::tm& local);

// Writes the screenshot of `frame` into the pictures folder of this
// process's environment; the line for standard error either way.
std::string save_screenshot(const Frame& frame);

}  // namespace velota
