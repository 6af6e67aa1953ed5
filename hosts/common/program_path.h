// The running program's own file, as the system tells it; none where it
// does not (the caller falls back on argv[0]). And a path the program's
// environment names, by the system's own characters (Windows keeps its
// environment in wide ones); none where the variable is unset or empty.
#pragma once

#include <filesystem>
#include <optional>

namespace velota {

std::optional<std::filesystem::path> program_path();
std::optional<std::filesystem::path> environment_path(const char* name);

}  // namespace velota
