/*
 * Turns the arguments into one CommandLine in a single pass from left to right, starting from the
 * settings file's options so that what is given here overwrites them. The program's own options
 * are matched first; presentation options go on to choose(), which checks their values. The first
 * fault ends the pass, while combinations are judged after the last argument, so their order does
 * not matter. The help and version texts are only returned as strings, not printed.
 */
#include "hosts/desktop/command_line.h"

#include <cstddef>
#include <string>

#include "hosts/common/picture_geometry.h"
#include "lib/files/path_text.h"

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

namespace velota {

namespace {

// Starts from a fresh CommandLine, so nothing parsed before the fault reaches the caller along
// with the message.
CommandLine refused(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::refuse;
  line.problem = "velota: " + problem + "\nTry 'velota --help' for the options.\n";
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string_view>& arguments,
                               const DesktopOptions& from_settings) {
  CommandLine line;
  line.options = from_settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view whole = arguments[i];
    std::string_view argument = whole;
    // An option with a value takes it after '=' or as the next argument.
    std::optional<std::string_view> attached;
    // Only the first '=' splits, so "--data=a=b" names the directory "a=b". Arguments without the
    // two dashes are left whole.
    if (const std::size_t eq = argument.find('=');
        argument.starts_with("--") && eq != argument.npos) {
      attached = argument.substr(eq + 1);
      argument = argument.substr(0, eq);
    }
    // Taking the next argument moves the loop's own index, so that the value is not parsed again
    // as an option. Call it at most once per argument, and only for options that take a value: a
    // second call would swallow the following one. The next argument is taken whatever it looks
    // like, even with leading dashes.
    auto value = [&]() -> std::optional<std::string_view> {
      if (attached) return attached;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    // Empty for anything without the two dashes. No option in the table has an empty name, so a
    // bare "mute" ends up as unknown.
    const std::string_view name = argument.starts_with("--") ? argument.substr(2) : "";
    // A switch turned off: --no-sharp, against a settings file's "sharp = yes".
    const std::string_view negated = name.starts_with("no-") ? name.substr(3) : "";

    if (argument == "--data") {
      const std::optional<std::string_view> dir = value();
      if (!dir || dir->empty()) return refused("--data needs a directory");
      line.data_dir = path_of_text(*dir);
    } else if (argument == "--record" || argument == "--replay") {
      const std::optional<std::string_view> file = value();
      if (!file || file->empty()) return refused(std::string(argument) + " needs a file");
      (argument == "--record" ? line.record_file : line.replay_file) = path_of_text(*file);
    } else if (argument == "--video" || argument == "--video-codec" ||
               argument == "--video-scale") {
      const std::optional<std::string_view> given = value();
      if (!given || given->empty()) return refused(std::string(argument) + " needs a value");
      // Whichever of the three video options comes first creates the choice, and the others fill
      // it in. "--video-codec av1 --video out.webm" therefore works in either order, and the file
      // may still be empty until the loop ends.
      if (!line.video) {
        line.video.emplace();
        line.video->program = "velota";
      }
      if (argument == "--video") {
        line.video->file = path_of_text(*given);
      } else if (argument == "--video-codec") {
        const std::optional<VideoCodec> codec = sim::parse_video_codec(*given);
        if (!codec) return refused("--video-codec: " + quoted(*given) + " is not vp9 or av1");
        line.video->codec = *codec;
      } else {
        const std::optional<int> scale = sim::parse_video_scale(*given);
        if (!scale) {
          return refused("--video-scale: " + quoted(*given) + " is not 1 to " +
                         std::to_string(sim::kMostVideoScale));
        }
        line.video->scale = *scale;
      }
    } else if (argument == "--scores" && !attached) {
      // Parsing goes on after this and --keys, so a fault in a later argument still refuses the
      // line. With a value attached, as in "--scores=x", neither matches and the argument is
      // unknown.
      line.scores = true;
    } else if (argument == "--keys" && !attached) {
      line.keys = true;
    } else if (argument == "--help" || argument == "-h") {
      // Help and version return at once: a fault before them has already refused the line, but
      // later arguments and the combination checks no longer count.
      line.action = CommandLine::Action::help;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    } else if (is_option(name) && !is_file_only(name) && !(is_switch(name) && attached)) {
      // A switch must not call value(), or "--mute --volume 50" would lose "--volume" as the value
      // of mute. A switch with an attached value, such as "--sharp=yes", does not come here but is
      // refused as unknown.
      std::optional<std::string_view> given = is_switch(name) ? "yes" : value();
      if (!given) return refused("option '--" + std::string(name) + "' needs a value");
      const std::string problem = choose(line.options, name, *given);
      if (!problem.empty()) return refused("option '--" + std::string(name) + "': " + problem);
    } else if (is_switch(negated) && !attached) {
      // The result can be ignored: the name is known to be a switch, and every switch accepts
      // "no".
      choose(line.options, negated, "no");
    } else {
      // Shows the argument as typed, with any "=value" that was split off above.
      return refused("unknown option " + quoted(whole));
    }
  }
  if (line.record_file && line.replay_file) return refused("--record cannot go with --replay");
  // An empty file means that only the codec or the scale was given. Both that and a video without
  // a replay to make it from are refused with the same message.
  if (line.video && (line.video->file.empty() || !line.replay_file)) {
    return refused(
        "--video FILE goes with --replay FILE (--video-codec and --video-scale with it)");
  }
  return line;
}

// Only the smallest window is filled in from its constant. The other limits are plain text, such
// as 1 to 8 for the scale, and have to be changed by hand together with the checks they describe.
std::string usage_text() {
  return std::string(
             "Usage: velota [--data DIR] [--fullscreen] [--sharp] [--mute] [--volume N]\n"
             "              [--scale N | --window WxH] [--record FILE | --replay FILE]\n"
             "       velota --replay FILE --video OUT.webm [--video-codec vp9|av1]\n"
             "              [--video-scale N]\n"
             "       velota --scores | --keys\n"
             "Plays the game.\n"
             "\n"
             "  --data DIR      read the pictures from DIR (else $VELOTA_DATA, else the\n"
             "                  settings file's data, else the installed ones)\n"
             "  --fullscreen    start on the whole screen (F11 switches at any time)\n"
             "  --sharp         scale the picture with nearest-neighbour sampling only\n"
             "  --mute          no sound\n"
             "  --volume N      sound level from 0 to 100 (the default, 100, is full)\n"
             "  --scale N       a window of N times 640x480 (1 to 8)\n"
             "  --window WxH    a window of this size (at least ") +
         std::to_string(kSmallestWindow.w) + "x" + std::to_string(kSmallestWindow.h) +
         ")\n"
         "  --no-fullscreen, --no-sharp, --no-mute  the switches turned off\n"
         "  --record FILE   write the game as a replay (.vrec), however it ends\n"
         "  --replay FILE   play a recorded game in the window: Escape stops it, P\n"
         "                  pauses, 1, 2, 4 and 8 set the speed\n"
         "  --video OUT     with --replay: make the game into a WebM video (VP9 and\n"
         "                  Opus), faster than it plays, with no window\n"
         "  --video-codec C vp9 (the default) or av1, where FFmpeg's libraries have it\n"
         "  --video-scale N the video's frame is N times 640x480 (1 to 4; default 2)\n"
         "  --scores        print the ten best games kept, each checked by its replay\n"
         "  --keys          print the keys and pad buttons in force, as settings lines\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "\n"
         "The same settings, as 'name = value' lines (fullscreen = yes, volume = 50,\n"
         "data = DIR, ...), may stand in $XDG_CONFIG_HOME/velota/velota.conf, else\n"
         "~/.config/velota/velota.conf; the options here win over the file.\n"
         "Every game is kept as a replay in $XDG_STATE_HOME/velota (else\n"
         "~/.local/state/velota): the last ten in last/, the ten best in best/.\n"
         "\n"
         "Keys: Left and Right walk, Up jumps, Alt throws, P pauses, Space goes on\n"
         "after a game over, Escape ends. F11 switches full screen; F12 saves a\n"
         "screenshot into the pictures folder. Closing the window ends the game too.\n"
         "A gamepad plays as well: the d-pad or the left stick walk and jump, A jumps\n"
         "and goes on, X or B throw, Start pauses; Back held for a second (or Back\n"
         "and Start together) ends the game. Lines such as 'key.jump = W' and\n"
         "'pad.throw = rightshoulder' in the settings file choose others.\n";
}

std::string version_text() { return std::string("velota ") + VELOTA_VERSION + "\n"; }

}  // namespace velota
