#include "lib/files/open_file.h"

namespace velota {

// The C library takes "x" and "e" as they are, and has no text mode.
std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace velota
