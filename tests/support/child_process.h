// A program run to its end as a child process, as a shell would start it:
// its standard output and error captured (or standard output sent to a
// file), optionally with a limit on the size of the files it writes or as
// another user. For a program that runs beside the test (a window), see
// ChildProcess in x_session.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velota::testing {

struct ChildRun {
  int exit_code = -1;  // 128 + the signal for a child that a signal ended
  std::string out;     // empty when standard output went to a file
  std::string err;
};

struct ChildOptions {
  std::optional<std::filesystem::path> stdout_file;  // opened for writing, not truncated
  // Writes past this size fail with "File too large" (SIGXFSZ is ignored).
  std::optional<std::uint64_t> file_size_limit;
  // Run as this user and group (only root may ask), so that permissions
  // hold for it as they do for a player.
  std::optional<unsigned> user;
};

// A user without privileges that the system knows ("nobody").
inline constexpr unsigned kNobody = 65534;

// argv[0] is the program's path, or a name to look for on PATH.
ChildRun run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace velota::testing
