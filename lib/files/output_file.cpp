/*
 * Keeps the first failure as a message and passes text and whole-file writes down to the byte
 * write of each system.
 */
#include "lib/files/output_file.h"

#include <cstring>

#include "lib/files/path_text.h"

// What every system's output file does alike; the rest is in posix/ and
// windows/.
namespace velota {

void OutputFile::fail(int error_number) { fail(std::string_view(std::strerror(error_number))); }

void OutputFile::fail(std::string_view reason) {
  // The first reason stands: seek() on a file that has already failed reports ESPIPE, which would
  // otherwise hide the real cause.
  if (!error_.empty()) return;
  error_ = "cannot write " + text_of_path(path_) + ": " + std::string(reason);
}

bool OutputFile::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::string* error) {
  return write_whole_file(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool write_whole_file(const std::filesystem::path& path, std::string_view text,
                      std::string* error) {
  OutputFile file(path);
  // A failed open also ends here, since write() refuses once error_ is set, even for empty text.
  if (file.write(text) && file.commit()) return true;
  if (error) *error = file.error();
  return false;
}

}  // namespace velota
