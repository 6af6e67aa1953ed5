/*
 * Picks the one directory the data files are read from and keeps note of which source named it.
 * data_directory_sources gathers this process's candidates, choose_data_directory takes the first
 * that applies, and describe words the winner for messages. A directory named outright wins
 * without a look at the disk; only the two places derived from the executable are probed.
 */
#include "hosts/common/data_directory.h"

#include <system_error>

#include "hosts/common/program_path.h"
#include "lib/files/path_text.h"

#ifndef VELOTA_DATA_FROM_BIN
#define VELOTA_DATA_FROM_BIN "../share/games/velota"
#endif

namespace velota {

namespace fs = std::filesystem;

namespace {

bool directory_exists(const fs::path& path) {
  // The error_code form does not throw for a path that cannot be examined; such a path counts as
  // no directory.
  std::error_code error;
  return fs::is_directory(path, error);
}

fs::path made_absolute(const fs::path& path) {
  std::error_code error;
  fs::path whole = fs::absolute(path, error);
  return error ? path : whole.lexically_normal();
}

// A build tree keeps its programs one folder below its top, beside data/.
std::optional<fs::path> build_tree_data(const fs::path& program_dir) {
  // For programs in /w/build/bin this is /w/build, which counts as a build tree only if it holds
  // CMakeCache.txt.
  const fs::path top = program_dir.parent_path();
  std::error_code error;
  if (!fs::exists(top / "CMakeCache.txt", error)) return std::nullopt;
  return top / "data";
}

}  // namespace

DataDirectory choose_data_directory(const DataDirectorySources& sources) {
  using From = DataDirectory::From;
  // A named directory that does not exist is still returned, so a mistyped --data is not silently
  // replaced by the installed data.
  if (sources.command_line) return {made_absolute(*sources.command_line), From::command_line};
  if (sources.environment && !sources.environment->empty())
    return {made_absolute(*sources.environment), From::environment};
  if (sources.settings_file) return {made_absolute(*sources.settings_file), From::settings_file};

  const fs::path program_dir = sources.executable.parent_path();
  // With the default, /usr/bin gives /usr/share/games/velota; the ".." is resolved in the text
  // alone, without following links.
  const fs::path installed = (program_dir / VELOTA_DATA_FROM_BIN).lexically_normal();
  if (directory_exists(installed)) return {installed, From::installed};
  if (const auto built = build_tree_data(program_dir); built && directory_exists(*built))
    return {*built, From::build_tree};
  return {installed, From::installed};
}

DataDirectorySources data_directory_sources(std::optional<fs::path> command_line,
                                            const char* argv0) {
  DataDirectorySources sources;
  sources.command_line = std::move(command_line);
  sources.environment = environment_path("VELOTA_DATA");
  fs::path self = program_path().value_or(fs::path());
  if (self.empty() && argv0) self = made_absolute(path_of_text(argv0));
  sources.executable = self;
  return sources;
}

std::string_view describe(DataDirectory::From from) {
  switch (from) {
    case DataDirectory::From::command_line:
      return "--data";
    case DataDirectory::From::environment:
      return "VELOTA_DATA";
    case DataDirectory::From::settings_file:
      return "the settings file";
    case DataDirectory::From::installed:
      return "the installed data";
    case DataDirectory::From::build_tree:
      return "the build tree's data";
  }
  return "";
}

}  // namespace velota
