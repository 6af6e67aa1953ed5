/*
 * Reads a whole key script into memory in pieces of 64 KiB, turning a failure on the way into a
 * FileFailure that names the option and the path.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/sim/bad_input.h"
#include "hosts/sim/key_script.h"
#include "lib/files/open_file.h"

namespace velota::sim {

// A regular file, read to its end and refused once it passes the limit.
std::string read_key_script_text(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& why) {
    return FileFailure("--keys: cannot read " + path.string() + ": " + why);
  };
  // With an error code to fill, is_directory does not throw; a path it cannot examine goes on to
  // the open.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw fail("not a regular file or a pipe");
  errno = 0;
  const FilePtr file(open_file(path, "rbe"));
  if (!file) throw fail(std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (std::ferror(file.get())) throw fail(std::strerror(errno));
    if (got == 0) return text;
    // Tested before the append, so the text never outgrows the limit; exactly the limit passes.
    if (text.size() + got > kMostKeyScriptBytes) {
      throw fail("larger than the " + std::to_string(kMostKeyScriptBytes >> 20) +
                 " MiB a key script may hold");
    }
    text.append(buffer, got);
  }
}

}  // namespace velota::sim
