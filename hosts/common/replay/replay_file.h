// A replay's file on disk: read whole within the format's limit, and
// written in one piece (to a temporary name of its own first, so that an
// end in the middle never leaves half a replay under the name asked for).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/replay/replay_format.h"

namespace velota {

// The replay in the file; nullopt, with why in `error` (naming the file),
// when it cannot be read or read_replay refuses it.
std::optional<Replay> read_replay_file(const std::filesystem::path& path,
                                       std::string* error = nullptr);
// The problem, if the file could not be written; replaces a file there.
std::optional<std::string> write_replay_file(const std::filesystem::path& path,
                                             const Replay& replay);
// Adds the replay to `dir` as base.vrec, or base-2.vrec, base-3.vrec, ...,
// the first name free, never replacing a file: two programs keeping their
// games in the same second each keep theirs. The problem, if none could be
// written.
std::optional<std::string> add_replay_file(const std::filesystem::path& dir,
                                           const std::string& base, const Replay& replay);

}  // namespace velota
