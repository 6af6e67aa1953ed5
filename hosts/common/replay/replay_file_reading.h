// A replay file opened for reading, without waiting on a FIFO or a device:
// a kept one (ReplaySource::kept) must be a regular file and not a link; one
// the player named may be a pipe, read as it comes. Each system's part is
// in its folder (hosts/common/posix/, hosts/common/windows/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_file.h"
#include "lib/files/open_file.h"

namespace velota {

struct ReplayFileReading {
  FilePtr file;
  std::optional<std::uintmax_t> size;  // a regular file's, known before a byte is read
};

// The file, or nullopt with the reason ("is a link", "is a directory", "is
// not a regular file", "cannot read it: ...") in *error.
std::optional<ReplayFileReading> open_replay_input(const std::filesystem::path& path,
                                                   ReplaySource source,
                                                   std::string* error = nullptr);

}  // namespace velota
