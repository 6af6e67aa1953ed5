#include "app/desktop/command_line.h"

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

namespace velota {

CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  for (const std::string_view argument : arguments) {
    if (argument == "--fullscreen") {
      line.options.fullscreen = true;
    } else if (argument == "--sharp") {
      line.options.sharp = true;
    } else if (argument == "--mute") {
      line.options.mute = true;
    } else if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::help;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    } else {
      line.action = CommandLine::Action::refuse;
      line.problem = "velota: unknown option '" + std::string(argument) +
                     "'\nTry 'velota --help' for the options.\n";
      return line;
    }
  }
  return line;
}

std::string usage_text() {
  return "Usage: velota [--fullscreen] [--sharp] [--mute]\n"
         "Plays the game with the pictures of the current directory.\n"
         "\n"
         "  --fullscreen  start on the whole screen (F11 switches at any time)\n"
         "  --sharp       scale the picture with nearest-neighbour sampling only\n"
         "  --mute        no sound\n"
         "  --help        show this text\n"
         "  --version     show the version\n"
         "\n"
         "Keys: Left and Right walk, Up jumps, Alt throws, P pauses, Space goes on\n"
         "after a game over, Escape ends. Closing the window ends the game too.\n";
}

std::string version_text() { return std::string("velota ") + VELOTA_VERSION + "\n"; }

}  // namespace velota
