// What the program says, beyond the game's own report, when it ends through
// a failure: one plain line for standard error, and exit code 1. The game
// itself ends every failure silently or with its report and exit code 0;
// a player (or a script) must not take a lost picture for a clean end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/system.h"

namespace velota {

// Whether this end was a failure: one reported, or one the trap caught.
bool ended_through_failure(EndReason end);

// The process's exit code for the end: 1 through a failure, else 0.
int exit_code_for(EndReason end);

// For an end through a failure, the line (without its line end), such as
//   velota: cannot read "egypt" in /usr/share/games/velota: File not found
// naming the file and the data directory when a file was involved; nothing
// for the other ends.
// `file` is the data file in hand at the end (System::file_at_end).
std::optional<std::string> plain_failure_line(std::string_view program, const Ending& ending,
                                              std::string_view file,
                                              const std::filesystem::path& data_dir);

// The exit code of a program whose own fault ended it (an exception that
// reached the top of a thread).
inline constexpr int kExitInternalError = 1;

// The line for such a fault, such as
//   velota: internal error: bad allocation
// with `what` the exception's own words, if it had any.
std::string internal_error_line(std::string_view program, std::string_view what);

}  // namespace velota
