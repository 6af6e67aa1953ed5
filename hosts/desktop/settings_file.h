// The settings file: "name = value" lines for the options and the keys
// (key.ACTION, pad.ACTION), read at start and never written. A line that
// cannot be taken is skipped with one warning naming the file and the line;
// of a key line, each name that cannot be taken is, and each key taken from
// another action is said. The game always starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/desktop/choices.h"

namespace velota {

// $XDG_CONFIG_HOME/velota/velota.conf, or ~/.config/velota/velota.conf;
// none when neither variable gives an absolute place.
std::optional<std::filesystem::path> settings_file_path(const char* xdg_config_home,
                                                        const char* home);

// Takes every good line of `text` into `choices`; returns the warnings,
// each naming `file_name` and the line. Blank lines and lines starting with
// '#' say nothing. `home` expands a leading "~/" of the data directory.
std::vector<std::string> apply_settings(std::string_view text, const std::string& file_name,
                                        const char* home, Choices& choices);

// Reads the file, if there is one, and takes its settings; warnings as above,
// and one when the file is there but cannot be read, or when its folder
// cannot be searched or a loop of links stands in the way.
std::vector<std::string> apply_settings_file(const std::filesystem::path& path, const char* home,
                                             Choices& choices);

}  // namespace velota
