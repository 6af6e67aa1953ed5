// A replay's file on disk: read whole within the format's limit, and
// written in one piece (to a temporary name of its own first, so that an
// end in the middle never leaves half a replay under the name asked for).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_format.h"

namespace velota {

// Where a replay is read from: a file named by the user may be a pipe
// (read as it comes), but of a folder the program keeps only its own regular
// files are opened, never a link, a FIFO or a device.
enum class ReplaySource { named, kept };

// The replay in the file; nullopt, with why in `error` (naming the file),
// when it cannot be read or read_replay refuses it. Never waits on the
// opening (a FIFO nobody writes).
std::optional<Replay> read_replay_file(const std::filesystem::path& path,
                                       std::string* error = nullptr,
                                       ReplaySource source = ReplaySource::named);
// The first line of a kept file is a replay's (it was written by this
// program): a regular file, read without waiting.
bool is_kept_replay_file(const std::filesystem::path& path);
// Adds the replay to `dir` as base.vrec, or base-2.vrec, base-3.vrec, ...,
// the first name free, never replacing a file: two programs keeping their
// games in the same second each keep theirs. Empty, with the problem in
// `error`, if none could be written. Returns the name it took.
std::optional<std::filesystem::path> add_replay_file(const std::filesystem::path& dir,
                                                     const std::string& base, const Replay& replay,
                                                     std::string* error = nullptr);

}  // namespace velota
