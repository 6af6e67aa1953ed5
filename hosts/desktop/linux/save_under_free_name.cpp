#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/desktop/screenshots.h"

namespace velota {

namespace fs = std::filesystem;

namespace {

struct Descriptor {
  explicit Descriptor(int opened) : fd(opened) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

}  // namespace

std::optional<fs::path> save_under_free_name(const fs::path& folder, const std::tm& local,
                                             std::span<const std::uint8_t> png,
                                             std::string* error) {
  const auto failed = [&](const fs::path& where) {
    if (error) *error = "cannot write " + where.string() + ": " + std::strerror(errno);
    return std::nullopt;
  };
  // Where the system allows, the picture is written into a file without a
  // name, which then takes the first free one: a name is never seen on a
  // part of a picture, nor left behind by a save cut short.
  const Descriptor unnamed(access("/proc/self/fd", X_OK) == 0
                               ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                               : -1);
  const bool has_unnamed = unnamed.fd >= 0;
  if (!has_unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
      errno != ENOENT) {
    return failed(folder);
  }
  if (has_unnamed && !write_all(unnamed.fd, png)) return failed(folder);
  const std::string unnamed_path = "/proc/self/fd/" + std::to_string(unnamed.fd);
  for (int number = 1; number <= kMostScreenshotNames; ++number) {
    const fs::path path = screenshot_name(folder, local, number);
    if (has_unnamed) {
      // A new link never follows a link already under the name, nor replaces anything.
      if (linkat(AT_FDCWD, unnamed_path.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return path;
      }
    } else {
      const Descriptor file(
          open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file.fd >= 0) {
        if (write_all(file.fd, png)) return path;
        const int reason = errno;
        unlink(path.c_str());
        errno = reason;
        return failed(path);
      }
    }
    if (errno != EEXIST) return failed(path);
  }
  if (error) *error = "every name of this second is taken in " + folder.string();
  return std::nullopt;
}

}  // namespace velota
