// Takes an input as a settings file and a command line, as the desktop
// program does before it starts SDL: the file's text up to the first two
// 0x00 bytes, then the words of the command line, one after each 0x00. What
// must hold whatever the bytes: nothing throws, every warning and refusal is
// one short line of printable text naming the file and the line, the
// choices stay in their ranges, and the same text always chooses the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/desktop/choices.h"
#include "hosts/desktop/command_line.h"
#include "hosts/desktop/settings_file.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t kMostMessageBytes = 400;

bool printable(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

void check_in_range(const velota::DesktopOptions& options) {
  check(options.volume >= 0 && options.volume <= 100);
  if (options.window) {
    check(options.window->w >= 320 && options.window->w <= 16384);
    check(options.window->h >= 240 && options.window->h <= 16384);
  }
}

bool same(const velota::Choices& a, const velota::Choices& b) {
  const velota::DesktopOptions& x = a.options;
  const velota::DesktopOptions& y = b.options;
  const bool windows = x.window.has_value() == y.window.has_value() &&
                       (!x.window || (x.window->w == y.window->w && x.window->h == y.window->h));
  return x.fullscreen == y.fullscreen && x.sharp == y.sharp && x.mute == y.mute &&
         x.volume == y.volume && windows && a.data_dir == b.data_dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(std::string_view("\0\0", 2));
  const std::string_view text = input.substr(0, split);
  std::vector<std::string_view> arguments;
  if (split != std::string_view::npos) {
    std::string_view rest = input.substr(split + 2);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      arguments.push_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }

  // A line says at most one thing, but a key line one thing a name (names
  // are split at commas) and one for the line itself.
  std::size_t lines = 1;
  std::size_t names = 0;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
    names += c == ',' ? 1 : 0;
  }
  velota::Choices choices;
  const std::vector<std::string> warnings =
      velota::apply_settings(text, "velota.conf", "/home/player", choices);
  check(warnings.size() <= 2 * lines + names);
  const std::string_view prefix = "velota: velota.conf:";
  for (const std::string& warning : warnings) {
    check(warning.starts_with(prefix));
    const std::size_t number_end = warning.find(": ", prefix.size());
    check(number_end != std::string::npos && number_end > prefix.size());
    const std::string number = warning.substr(prefix.size(), number_end - prefix.size());
    check(number.size() <= 10 && number.find_first_not_of("0123456789") == std::string::npos);
    check(std::stoull(number) >= 1 && std::stoull(number) <= lines);
    check(printable(warning));
    check(warning.size() <= kMostMessageBytes);
  }
  check_in_range(choices.options);
  if (choices.data_dir) check(!choices.data_dir->empty());

  velota::Choices again;
  check(velota::apply_settings(text, "velota.conf", "/home/player", again) == warnings);
  check(same(choices, again));

  const velota::CommandLine line = velota::parse_command_line(arguments, choices.options);
  if (line.action == velota::CommandLine::Action::refuse) {
    const std::string_view hint = "\nTry 'velota --help' for the options.\n";
    check(line.problem.starts_with("velota: "));
    check(line.problem.ends_with(hint));
    const std::string_view said =
        std::string_view(line.problem).substr(0, line.problem.size() - hint.size());
    check(printable(said));
    check(said.size() <= kMostMessageBytes);
  } else {
    check(line.problem.empty());
    check_in_range(line.options);
  }
  if (arguments.empty()) {
    check(line.action == velota::CommandLine::Action::play);
    check(same({line.options, std::nullopt}, {choices.options, std::nullopt}));
  }
  return 0;
}
