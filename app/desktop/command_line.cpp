#include "app/desktop/command_line.h"

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

namespace velota {

namespace {

CommandLine refused(CommandLine line, const std::string& problem) {
  line.action = CommandLine::Action::refuse;
  line.problem = "velota: " + problem + "\nTry 'velota --help' for the options.\n";
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string_view>& arguments,
                               const Choices& from_settings) {
  CommandLine line;
  line.choices = from_settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (!argument.starts_with("--")) {
      return refused(line, "unknown option '" + std::string(argument) + "'");
    }
    std::string_view name = argument.substr(2);
    std::string_view value;
    const std::size_t equals = name.find('=');
    const bool has_value = equals != std::string_view::npos;
    if (has_value) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (!is_option(name) || is_file_only(name)) {
      return refused(line, "unknown option '" + std::string(argument) + "'");
    }
    if (!has_value && is_switch(name)) {
      value = "yes";
    } else if (!has_value) {
      if (i + 1 == arguments.size()) {
        return refused(line, "option '" + std::string(argument) + "' needs a value");
      }
      value = arguments[++i];
    }
    const std::string problem = choose(line.choices, name, value);
    if (!problem.empty()) return refused(line, "option '--" + std::string(name) + "': " + problem);
  }
  return line;
}

std::string usage_text() {
  return "Usage: velota [--fullscreen] [--sharp] [--mute] [--volume N] [--scale N]\n"
         "              [--window WxH]\n"
         "Plays the game with the pictures of the current directory.\n"
         "\n"
         "  --fullscreen    start on the whole screen (F11 switches at any time)\n"
         "  --sharp         scale the picture with nearest-neighbour sampling only\n"
         "  --mute          no sound\n"
         "  --volume N      sound level from 0 to 100 (default 100)\n"
         "  --scale N       window of N times the 640x480 picture (1 to 8)\n"
         "  --window WxH    window of this size (at least 320x240)\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "A switch also takes yes or no (--sharp=no). The same settings, as\n"
         "'name = value' lines, may stand in $XDG_CONFIG_HOME/velota/velota.conf\n"
         "(~/.config/velota/velota.conf); the command line wins over the file.\n"
         "\n"
         "Keys: Left and Right walk, Up jumps, Alt throws, P pauses, Space goes on\n"
         "after a game over, Escape ends. F11 switches full screen. Closing the\n"
         "window ends the game too.\n";
}

std::string version_text() { return std::string("velota ") + VELOTA_VERSION + "\n"; }

}  // namespace velota
