/*
 * Saves a picture under the first free screenshot name, counting up from 1; the exclusive open is
 * itself the test for a taken name, so nothing can come between looking and creating.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "hosts/desktop/screenshots.h"
#include "lib/files/open_file.h"

namespace velota {

namespace fs = std::filesystem;

// Each name is created new (never through a link, never over a file); a
// picture cut short by a failed write goes again.
std::optional<fs::path> save_under_free_name(const fs::path& folder, const std::tm& local,
                                             std::span<const std::uint8_t> png,
                                             std::string* error) {
  for (int number = 1; number <= kMostScreenshotNames; ++number) {
    const fs::path path = screenshot_name(folder, local, number);
    // Cleared so that an EEXIST left from an earlier call is not read as a taken name.
    errno = 0;
    std::FILE* file = open_file(path, "wbx");
    if (file == nullptr && errno == EEXIST) continue;
    if (file == nullptr) {
      if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Kept now, as fclose and remove may change errno.
    const int reason = errno;
    // Closing flushes what is still buffered, so a full disk may show only here; that case is
    // reported as EIO.
    if (std::fclose(file) == 0 && written) return path;
    std::error_code ignored;
    fs::remove(path, ignored);
    if (error)
      *error = "cannot write " + path.string() + ": " + std::strerror(written ? EIO : reason);
    return std::nullopt;
  }
  if (error) *error = "every name of this second is taken in " + folder.string();
  return std::nullopt;
}

}  // namespace velota
