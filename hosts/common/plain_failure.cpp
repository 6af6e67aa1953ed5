/*
 * Sorts the ways a game can end into failures and other ends, and builds from that the process's
 * exit code and the one line that tells the player what went wrong.
 */
#include "hosts/common/plain_failure.h"

#include "platform/failure.h"

namespace velota {

bool ended_through_failure(EndReason end) {
  return end == EndReason::trapped || end == EndReason::failure;
}

int exit_code_for(EndReason end) { return ended_through_failure(end) ? 1 : 0; }

std::optional<std::string> plain_failure_line(std::string_view program, const Ending& ending,
                                              std::string_view file,
                                              const std::filesystem::path& data_dir) {
  if (!ended_through_failure(ending.reason)) return std::nullopt;
  std::string line(program);
  line += ": ";
  // Tested before the file, so a start-up failure never blames a data file.
  if (ending.failure == 0) {
    // A start-up failure has a text of its own and no number.
    line += "could not start";
  } else if (!file.empty()) {
    // Only the line without a file carries the failure's number, in brackets at its end.
    line += "cannot read \"";
    line += file;
    line += "\" in " + data_dir.string() + ": ";
    line += failure_text(ending.failure);
  } else {
    line += "the game stopped on a failure: ";
    line += failure_text(ending.failure);
    line += " (" + std::to_string(ending.failure) + ")";
  }
  return line;
}

std::string internal_error_line(std::string_view program, std::string_view what) {
  std::string line(program);
  line += ": internal error";
  // Without words from the exception, the line stops after "internal error" with no dangling
  // colon.
  if (!what.empty()) {
    line += ": ";
    line += what;
  }
  return line;
}

}  // namespace velota
