#include "hosts/desktop/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <system_error>

#include "hosts/common/key_settings.h"
#include "hosts/desktop/key_translation.h"
#include "lib/files/open_file.h"
#include "lib/files/path_text.h"

namespace velota {

namespace {

// Far more than any settings file needs; a larger file is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Dropping '\r' lets files with CRLF line ends work, since lines are cut at '\n' alone. The result
// is a view into the caller's text.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A place named from the root: "/..." anywhere, and on Windows "C:\...".
bool absolute(const char* place) {
  return place != nullptr && (place[0] == '/' || path_of_text(place).is_absolute());
}

// The problem of an option's line, or an empty text when it was taken.
std::string take_option(std::string_view name, std::string_view given, const char* home,
                        Choices& choices) {
  std::string value(given);
  if (name.empty()) return "no name before '='";
  if (!is_option(name)) return "unknown setting " + quoted(name);
  if (name == "data" && value.starts_with("~/") && absolute(home)) {
    value = std::string(home) + value.substr(1);
  }
  return choose(choices, name, value);
}

// The file's lines, numbered from 1, without blanks and comments.
std::vector<std::pair<int, std::string_view>> settings_lines(std::string_view text) {
  std::vector<std::pair<int, std::string_view>> lines;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.front() != '#') lines.emplace_back(number, line);
  }
  return lines;
}

std::string_view setting_name(std::string_view line) {
  return trimmed(line.substr(0, line.find('=')));
}

// What the player is told of one line: nothing when it was taken whole.
// `set_later` says whether a later line sets a key setting.
std::vector<std::string> take_line(std::string_view line, const char* home, Choices& choices,
                                   const std::function<bool(std::string_view)>& set_later) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {"not a 'name = value' line; line skipped"};
  const std::string_view name = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  // The keys take what they can of a line, and say what they could not.
  if (is_key_setting(name)) {
    return take_key_setting(choices.options.keys, name, value, desktop_key_names(), set_later);
  }
  const std::string problem = take_option(name, value, home, choices);
  if (problem.empty()) return {};
  return {problem + "; line skipped"};
}

}  // namespace

std::optional<std::filesystem::path> settings_file_path(const char* xdg_config_home,
                                                        const char* home) {
  std::filesystem::path base;
  if (absolute(xdg_config_home)) {
    base = xdg_config_home;
  } else if (absolute(home)) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "velota" / "velota.conf";
}

std::vector<std::string> apply_settings(std::string_view text, const std::string& file_name,
                                        const char* home, Choices& choices) {
  std::vector<std::string> warnings;
  // Some editors start a UTF-8 file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::vector<std::pair<int, std::string_view>> lines = settings_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto set_later = [&](std::string_view setting) {
      return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end(),
                         [&](const auto& later) { return setting_name(later.second) == setting; });
    };
    for (const std::string& note : take_line(lines[i].second, home, choices, set_later)) {
      warnings.push_back("velota: " + file_name + ":" + std::to_string(lines[i].first) + ": " +
                         note);
    }
  }
  return warnings;
}

std::vector<std::string> apply_settings_file(const std::filesystem::path& path, const char* home,
                                             Choices& choices) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  const std::string name = path.string();
  // No file is no settings; a folder that cannot be searched or a loop of
  // links is a file the player may have meant, so it is said.
  if (error && error != std::errc::no_such_file_or_directory) {
    return {"velota: " + name + ": cannot be read (" + error.message() + "); settings ignored"};
  }
  if (!std::filesystem::exists(status)) return {};
  if (!std::filesystem::is_regular_file(status)) {
    return {"velota: " + name + ": not a file; settings ignored"};
  }
  errno = 0;
  const FilePtr in(open_file(path, "rbe"));
  std::string text(kMaxFileBytes + 1, '\0');
  const std::size_t got = in ? std::fread(text.data(), 1, text.size(), in.get()) : 0;
  if (!in || std::ferror(in.get())) {
    const std::string why = errno != 0 ? " (" + std::string(std::strerror(errno)) + ")" : "";
    return {"velota: " + name + ": cannot be read" + why + "; settings ignored"};
  }
  text.resize(got);
  if (text.size() > kMaxFileBytes) {
    return {"velota: " + name + ": longer than " + std::to_string(kMaxFileBytes / 1024) +
            " KiB, not a settings file; settings ignored"};
  }
  return apply_settings(text, name, home, choices);
}

}  // namespace velota
