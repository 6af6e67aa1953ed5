/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, and supplies
 * the texts for help and version. Nothing is printed here: the caller looks at the action and
 * writes the usage, the version or the problem itself. A refusal or a request for help or version
 * ends the pass at once, so arguments after it are not looked at.
 */
#include "app/desktop/command_line.h"

#include <cstddef>

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

namespace velota {

namespace {

// Starts from a fresh CommandLine, so options accepted before the bad argument are dropped.
CommandLine refused(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::refuse;
  line.problem = "velota: " + problem + "\nTry 'velota --help' for the options.\n";
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view whole = arguments[i];
    std::string_view argument = whole;
    // An option with a value takes it after '=' or as the next argument.
    std::optional<std::string_view> attached;
    // Only the first '=' splits, so "--data=a=b" gives "a=b". A single-dash argument is left
    // whole.
    if (const std::size_t eq = argument.find('=');
        argument.starts_with("--") && eq != argument.npos) {
      attached = argument.substr(eq + 1);
      argument = argument.substr(0, eq);
    }
    auto value = [&]() -> std::optional<std::string_view> {
      if (attached) return attached;
      // Moving i on makes the loop skip the value. Whatever comes next is taken, so "--data
      // --mute" names a directory "--mute".
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };

    if (argument == "--data") {
      const std::optional<std::string_view> dir = value();
      // Catches "--data" as the last argument as well as "--data=".
      if (!dir || dir->empty()) return refused("--data needs a directory");
      line.data_dir = std::filesystem::path(*dir);
    } else if (attached) {
      // Must stay behind the --data branch: every other option takes no value, so "--mute=1" is
      // refused, quoted whole.
      return refused("unknown option '" + std::string(whole) + "'");
    } else if (argument == "--fullscreen") {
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
      return refused("unknown option '" + std::string(argument) + "'");
    }
  }
  return line;
}

std::string usage_text() {
  return "Usage: velota [--data DIR] [--fullscreen] [--sharp] [--mute]\n"
         "Plays the game.\n"
         "\n"
         "  --data DIR    read the pictures from DIR (else $VELOTA_DATA, else the\n"
         "                installed ones)\n"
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
