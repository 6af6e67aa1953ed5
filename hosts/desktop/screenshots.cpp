#include "hosts/desktop/screenshots.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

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

fs::path screenshot_path(const fs::path& folder, const std::tm& local) {
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
  const std::string base = std::string("velota-") + stamp.data();
  fs::path path = folder / (base + ".png");
  std::error_code error;
  for (int n = 2; fs::exists(path, error) && n < 1000; ++n) {
    path = folder / (base + "-" + std::to_string(n) + ".png");
  }
  return path;
}

std::string save_screenshot(const Frame& frame) {
  const IndexedPicture picture = crisp_four_by_three(frame);
  if (picture.width == 0) return "velota: no screenshot: the screen shows no picture";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const fs::path folder = pictures_folder(std::getenv("XDG_PICTURES_DIR"),
                                          std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const fs::path path = screenshot_path(folder, local);
  std::string error;
  if (!write_png_indexed(path, picture.width, picture.height, picture.indices, picture.palette,
                         &error)) {
    return "velota: no screenshot: " + error;
  }
  return "velota: screenshot saved to " + path.string();
}

}  // namespace velota
