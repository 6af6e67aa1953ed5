/*
 * Finds the running program's own file and reads a path from the environment, both through
 * wide-character calls.
 */
#include "hosts/common/program_path.h"

#include <stdlib.h>
#include <windows.h>

#include <string>

namespace velota {

std::optional<std::filesystem::path> program_path() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    // A result as long as the buffer means the name was cut, so only a shorter one counts;
    // otherwise the buffer doubles, 260 to 520, and asks again.
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);  // cut short: a longer name than MAX_PATH
  }
}

std::optional<std::filesystem::path> environment_path(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace velota
