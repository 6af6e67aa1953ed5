#include "lib/files/program_arguments.h"

namespace velota {

// The bytes as they came: a POSIX name is bytes, UTF-8 where it is text.
std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace velota
