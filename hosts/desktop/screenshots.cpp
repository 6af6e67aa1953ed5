/*
 * Saves a frame as a PNG and reports success or failure as one line of text. save_screenshot()
 * enlarges the frame, settles the time and folder, encodes, then writes under a free name,
 * returning at the first step that fails. The folder and name helpers take the environment's
 * values and the time as arguments instead of reading them themselves.
 */
#include "hosts/desktop/screenshots.h"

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
#include "hosts/desktop/user_folders.h"
#include "lib/png/png_io.h"

namespace velota {

namespace fs = std::filesystem;

namespace {

bool absolute(const char* place) { return place != nullptr && place[0] == '/'; }

// The error code keeps a failed lookup from throwing; it counts as no folder.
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
    // A commented-out line does not start with the key and is passed over. The first line that
    // does settles the answer, even when its value is unusable.
    if (!line.starts_with(key)) continue;
    const std::size_t end = line.find('"', key.size());
    if (end == std::string::npos) return std::nullopt;
    const std::string value = line.substr(key.size(), end - key.size());
    if (value.starts_with("$HOME")) {
      if (!absolute(home)) return std::nullopt;
      // "$HOME/Pictures" with a home of /home/me gives /home/me/Pictures. The parts are joined as
      // strings because the path operator would let the absolute "/Pictures" replace the home.
      return fs::path(std::string(home) + value.substr(5));
    }
    if (value.starts_with("/")) return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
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
  // Reached when neither setting names an existing folder. The home is not checked for existence,
  // and without an absolute one the current folder serves.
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

std::string save_screenshot(const Frame& frame) {
  const IndexedPicture picture = crisp_four_by_three(frame);
  if (picture.width == 0) return "velota: no screenshot: the screen shows no picture";
  // Taken before encoding, so the name does not depend on how long that takes.
  const std::tm local = local_time(std::time(nullptr));
  const fs::path folder = user_folders().pictures;
  std::string error;
  const std::vector<std::uint8_t> png =
      encode_png_indexed(picture.width, picture.height, picture.indices, picture.palette, &error);
  if (png.empty()) return "velota: no screenshot: " + error;
  const std::optional<fs::path> path = save_under_free_name(folder, local, png, &error);
  if (!path) return "velota: no screenshot: " + error;
  return "velota: screenshot saved to " + path->string();
}

}  // namespace velota
