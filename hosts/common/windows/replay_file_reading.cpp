/*
 * Looks at what a path names before opening it, and puts a refusal into words for the caller. A
 * kept replay must be no link and, if it exists, a regular file; other sources are refused only a
 * directory.
 */
#include "hosts/common/replay/replay_file_reading.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velota {

namespace fs = std::filesystem;

std::optional<ReplayFileReading> open_replay_input(const fs::path& path, ReplaySource source,
                                                   std::string* error) {
  const auto refuse = [&](const std::string& why) -> std::optional<ReplayFileReading> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::error_code look;
  const fs::file_status link = fs::symlink_status(path, look);
  if (source == ReplaySource::kept && fs::is_symlink(link)) return refuse("is a link");
  const fs::file_status status = fs::status(path, look);
  if (fs::is_directory(status)) return refuse("is a directory");
  const bool regular = fs::is_regular_file(status);
  if (!regular && source == ReplaySource::kept && fs::exists(status)) {
    return refuse("is not a regular file");
  }
  // A path that does not exist gets this far, so that the failed open supplies the reason through
  // errno.
  errno = 0;
  ReplayFileReading input;
  input.file.reset(open_file(path, "rb"));
  if (!input.file) return refuse("cannot read it: " + std::string(std::strerror(errno)));
  if (regular) {
    // A failed size query leaves the size unset; the replay still opens.
    const std::uintmax_t size = fs::file_size(path, look);
    if (!look) input.size = size;
  }
  return input;
}

}  // namespace velota
