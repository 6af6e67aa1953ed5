#include "hosts/desktop/screenshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "hosts/desktop/screenshot_picture.h"
#include "lib/png/png_io.h"

namespace velota {

namespace fs = std::filesystem;

namespace {

bool absolute(const char* place) { return place != nullptr && place[0] == '/'; }

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// XDG_PICTURES_DIR="$HOME/Pictures" as user-dirs.dirs writes it: a quoted
// absolute path or one starting with $HOME.
std::optional<fs::path> from_user_dirs(const fs::path& file, const char* home) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(key)) continue;
    const std::size_t end = line.find('"', key.size());
    if (end == std::string::npos) return std::nullopt;
    const std::string value = line.substr(key.size(), end - key.size());
    if (value.starts_with("$HOME")) {
      if (!absolute(home)) return std::nullopt;
      return fs::path(std::string(home) + value.substr(5));
    }
    if (value.starts_with("/")) return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
}

// Names tried for the screenshots of one second before giving up.
constexpr int kMostNames = 100'000;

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

fs::path pictures_folder(const char* xdg_pictures_dir, const char* xdg_config_home,
                         const char* home) {
  if (absolute(xdg_pictures_dir) && is_folder(xdg_pictures_dir)) return xdg_pictures_dir;
  fs::path config;
  if (absolute(xdg_config_home)) {
    config = xdg_config_home;
  } else if (absolute(home)) {
    config = fs::path(home) / ".config";
  }
  if (!config.empty()) {
    if (const auto named = from_user_dirs(config / "user-dirs.dirs", home);
        named && is_folder(*named)) {
      return *named;
    }
  }
  if (absolute(home)) return home;
  return ".";
}

fs::path screenshot_name(const fs::path& folder, const std::tm& local, int number) {
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
  std::string name = std::string("velota-") + stamp.data();
  if (number > 1) {
    name += '-';  // appended apart: GCC 12 at -O3 warns falsely on "-" + std::string
    name += std::to_string(number);
  }
  return folder / (name + ".png");
}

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
  for (int number = 1; number <= kMostNames; ++number) {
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

std::string save_screenshot(const Frame& frame) {
  const IndexedPicture picture = crisp_four_by_three(frame);
  if (picture.width == 0) return "velota: no screenshot: the screen shows no picture";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const fs::path folder = pictures_folder(std::getenv("XDG_PICTURES_DIR"),
                                          std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  std::string error;
  const std::vector<std::uint8_t> png =
      encode_png_indexed(picture.width, picture.height, picture.indices, picture.palette, &error);
  if (png.empty()) return "velota: no screenshot: " + error;
  const std::optional<fs::path> path = save_under_free_name(folder, local, png, &error);
  if (!path) return "velota: no screenshot: " + error;
  return "velota: screenshot saved to " + path->string();
}

}  // namespace velota
