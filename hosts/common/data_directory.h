// Where the game reads its pictures: one directory, chosen once at start.
// The process's working directory is never changed, and it is used only
// when the player names it (say --data .).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velota {

// What may name the directory, strongest first.
struct DataDirectorySources {
  std::optional<std::filesystem::path> command_line;   // --data DIR
  std::optional<std::filesystem::path> environment;    // VELOTA_DATA, when set and not empty
  std::optional<std::filesystem::path> settings_file;  // its "data = DIR" line
  std::filesystem::path executable;                    // the running program, absolute
};

struct DataDirectory {
  enum class From { command_line, environment, settings_file, installed, build_tree };
  std::filesystem::path path;  // absolute
  From from = From::installed;
};

// The first of: the command line; the environment; the settings file; the installed data
// beside the executable's bin or games folder (kept relative, so a moved
// prefix still finds its data); a build tree's data/, when the executable
// sits in a build tree. When neither of the last two exists, the installed
// place, so that what fails names where the data belongs.
DataDirectory choose_data_directory(const DataDirectorySources& sources);

// The sources of this process: VELOTA_DATA and the executable's own path
// (argv0 serves only where the system cannot say).
DataDirectorySources data_directory_sources(std::optional<std::filesystem::path> command_line,
                                            const char* argv0);

// How a message names the source: "--data", "VELOTA_DATA", ...
std::string_view describe(DataDirectory::From from);

}  // namespace velota
