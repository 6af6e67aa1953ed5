/*
 * Fills a buffer in file order, with one read_integer call per word.
 */
#include <cstddef>

#include "assets/input_file.h"
#include "platform/failure.h"

namespace velota {

void read_image_file(InputFiles& files, std::string_view name, std::span<std::int16_t> buffer,
                     int count) {
  // A negative count passes this check and reads nothing, though the file is still opened and
  // closed.
  if (count > 0 && static_cast<std::size_t>(count) > buffer.size()) {
    files.failures().raise(failure::subscript_out_of_range);
  }
  files.open_input_file(name);
  for (int k = 0; k < count; ++k) buffer[static_cast<std::size_t>(k)] = files.read_integer();
  files.close_input_file();
}

}  // namespace velota
