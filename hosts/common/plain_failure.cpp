#include "hosts/common/plain_failure.h"

#include "platform/failure.h"

namespace velota {

bool ended_through_failure(EndReason end) {
  return end == EndReason::trapped || end == EndReason::failure;
}

int exit_code_for(EndReason end) { return ended_through_failure(end) ? 1 : 0; }

std::optional<std::string> plain_failure_line(std::string_view program, const RunResult& result,
                                              const std::filesystem::path& data_dir) {
  if (!ended_through_failure(result.end)) return std::nullopt;
  std::string line(program);
  line += ": ";
  if (result.failure == 0) {
    // A start-up failure has a text of its own and no number.
    line += "could not start";
  } else if (!result.file.empty()) {
    line += "cannot read \"" + result.file + "\" in " + data_dir.string() + ": ";
    line += failure_text(result.failure);
  } else {
    line += "the game stopped on a failure: ";
    line += failure_text(result.failure);
    line += " (" + std::to_string(result.failure) + ")";
  }
  return line;
}

}  // namespace velota
