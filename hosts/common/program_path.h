// The running program's own file, as the system tells it; none where it
// does not (the caller falls back on argv[0]).
#pragma once

#include <filesystem>
#include <optional>

namespace velota {

std::optional<std::filesystem::path> program_path();

}  // namespace velota
