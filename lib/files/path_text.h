// Paths as UTF-8 text and back: a path read from the command line or a
// settings file, and a path said in a message. A path keeps the system's
// own characters (wide ones on Windows), so any name survives the trip;
// the narrow code page Windows would otherwise read text in has no
// letters for most of them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velota {

inline std::filesystem::path path_of_text(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string text_of_path(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace velota
