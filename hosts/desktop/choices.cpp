/*
 * One table of names and kinds drives the choices: a lookup finds the option, its kind picks the
 * parser and the limits, and the parsed value lands in the caller's struct. A problem comes back
 * as a sentence with the player's text quoted in it, and then nothing has been stored. The form
 * for presentation options alone runs through the same code, but treats file-only names as
 * unknown.
 */
#include "hosts/desktop/choices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "hosts/common/picture_geometry.h"
#include "lib/files/path_text.h"

namespace velota {

namespace {

// The window's 4:3 area at scale 1: the picture as a 640x480 monitor shows it.
constexpr int kScaleWidth = 640;
constexpr int kScaleHeight = 480;
// The largest scale asks for 5120x3840, inside kMaxWindowSide, so a window chosen by scale needs
// no second check.
constexpr int kMaxScale = 8;
constexpr int kMaxWindowSide = 16384;

enum class Kind { yes_no, number, size, path };

struct Option {
  std::string_view name;
  Kind kind;
  bool file_only = false;
};

constexpr auto kOptions = std::to_array<Option>({
    {"fullscreen", Kind::yes_no},
    {"sharp", Kind::yes_no},
    {"mute", Kind::yes_no},
    {"volume", Kind::number},
    {"scale", Kind::number},
    {"window", Kind::size},
    {"data", Kind::path, true},
});

const Option* find(std::string_view name) {
  const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                               [name](const Option& o) { return o.name == name; });
  return it == kOptions.end() ? nullptr : &*it;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes an unsigned char because tolower() is undefined for negative values, which
  // bytes above 0x7F may be as plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<bool> yes_no(std::string_view value) {
  const std::string v = lower(value);
  for (const std::string_view yes : {"yes", "true", "on", "1"}) {
    if (v == yes) return true;
  }
  for (const std::string_view no : {"no", "false", "off", "0"}) {
    if (v == no) return false;
  }
  return std::nullopt;
}

// A whole decimal number within [low, high], nothing else around it.
std::optional<int> whole_number(std::string_view value, int low, int high) {
  int number = 0;
  const char* end = value.data() + value.size();
  // from_chars skips no spaces, takes no plus sign and stops at the first character that does not
  // fit: for "50%" it stops before the end, and the text is refused. A number too large for int
  // comes back as an error instead of wrapping.
  const auto [at, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc{} || at != end || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

std::optional<WindowSize> window_size(std::string_view value) {
  const std::size_t x = value.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  // Splitting at the first x leaves any other in the height, so "800x600x2" fails on "600x2".
  const auto w = whole_number(value.substr(0, x), kSmallestWindow.w, kMaxWindowSide);
  const auto h = whole_number(value.substr(x + 1), kSmallestWindow.h, kMaxWindowSide);
  if (!w || !h) return std::nullopt;
  return WindowSize{*w, *h};
}

std::string range_text(int low, int high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

std::string quoted(std::string_view text) {
  // Counts bytes of the input, not of the output: forty control bytes still show as 160
  // characters. A UTF-8 character may be cut in two here, which does no harm as its bytes are
  // escaped one by one.
  constexpr std::size_t kMostShown = 40;
  std::string shown = "'";
  for (const char c : text.substr(0, kMostShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\'' && c != '\\') {
      shown += c;
    } else {
      constexpr char kDigits[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    }
  }
  shown += "'";
  if (text.size() > kMostShown) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

bool is_option(std::string_view name) { return find(name) != nullptr; }

bool is_switch(std::string_view name) {
  const Option* option = find(name);
  return option != nullptr && option->kind == Kind::yes_no;
}

bool is_file_only(std::string_view name) {
  const Option* option = find(name);
  return option != nullptr && option->file_only;
}

std::string choose(Choices& choices, std::string_view name, std::string_view value) {
  const Option* option = find(name);
  if (option == nullptr) return "unknown option " + quoted(name);
  DesktopOptions& d = choices.options;
  switch (option->kind) {
    case Kind::yes_no: {
      const std::optional<bool> on = yes_no(value);
      if (!on) return std::string(name) + " wants yes or no, not " + quoted(value);
      // Each switch in kOptions needs its line here; without one its value would be accepted and
      // change nothing.
      if (name == "fullscreen") d.fullscreen = *on;
      if (name == "sharp") d.sharp = *on;
      if (name == "mute") d.mute = *on;
      return {};
    }
    case Kind::number: {
      // Every number but volume gets the limits of scale, so a new one needs its own case.
      const int high = name == "volume" ? 100 : kMaxScale;
      const int low = name == "volume" ? 0 : 1;
      const std::optional<int> number = whole_number(value, low, high);
      if (!number) {
        return std::string(name) + " wants a whole number from " + range_text(low, high) +
               ", not " + quoted(value);
      }
      if (name == "volume") d.volume = *number;
      // Writes the same field as the window option, which is how the later of the two wins: scale
      // 2 stores 1280x960.
      if (name == "scale") d.window = WindowSize{kScaleWidth * *number, kScaleHeight * *number};
      return {};
    }
    case Kind::size: {
      const std::optional<WindowSize> size = window_size(value);
      if (!size) {
        return "window wants WIDTHxHEIGHT, at least " + std::to_string(kSmallestWindow.w) + "x" +
               std::to_string(kSmallestWindow.h) + ", not " + quoted(value);
      }
      d.window = size;
      return {};
    }
    case Kind::path:
      if (value.empty()) return "data wants a directory";
      choices.data_dir = path_of_text(value);
      return {};
  }
  return {};
}

std::string choose(DesktopOptions& options, std::string_view name, std::string_view value) {
  if (is_file_only(name)) return "unknown option " + quoted(name);
  // Works on a copy with a data directory that is dropped afterwards. Copying the options back
  // after a problem is harmless, since a refused value leaves them as they were.
  Choices choices{options, std::nullopt};
  std::string problem = choose(choices, name, value);
  options = choices.options;
  return problem;
}

}  // namespace velota
