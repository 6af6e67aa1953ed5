#include "hosts/common/program_path.h"

#include <cstdlib>
#include <system_error>

namespace velota {

// Linux names it in /proc; a system without it answers nothing.
std::optional<std::filesystem::path> program_path() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace velota
