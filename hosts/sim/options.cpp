/*
 * Turns the command line into one checked set of options, and holds the help and version texts. A
 * single pass over the arguments stores each value and checks its form and range on the spot.
 * Rules that involve several options wait until the pass is over, so the order in which options
 * are given does not matter to them. Whatever cannot be used is thrown as BadInput, with a message
 * that names the option or argument at fault. Files are neither opened nor looked for here.
 */
#include "hosts/sim/options.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "hosts/sim/bad_input.h"
#include "lib/files/path_text.h"

#ifndef VELOTA_VERSION
// Stands in when the build defines no version, so that the version text still compiles.
#define VELOTA_VERSION "unknown"
#endif

namespace velota::sim {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The whole text must be a number: "12s" stops at the "s" and is refused. from_chars also reads
// "inf" and "nan", hence the test for a finite value. A minus sign passes, so each caller checks
// its own range.
double parse_seconds(std::string_view option, std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    throw BadInput(std::string(option) + ": '" + std::string(text) +
                   "' is not a number of seconds");
  }
  return value;
}

// An empty text can come from "--state=" or from an empty argument, and is refused here rather
// than later as a file that cannot be opened.
std::filesystem::path parse_path(std::string_view option, std::string_view text) {
  if (text.empty()) throw BadInput(std::string(option) + ": empty path");
  return path_of_text(text);
}

// Creates the video choice on first use, so --video-codec and --video-scale may come before
// --video. Its presence therefore does not prove that a file was named.
VideoChoice& video_of(SimOptions& options) {
  if (!options.video) options.video.emplace();
  return *options.video;
}

}  // namespace

// The limits and defaults in this text are written by hand, apart from the checks in
// parse_options. A change to a range there, such as 8000 to 192000 for --wav-rate, has to be made
// here as well.
std::string usage() {
  return "usage: velota-sim [--data DIR] [--keys FILE] [--frames N] [--start-time S]\n"
         "                  [--state FILE] [--tones FILE] [--screens DIR [--screen-frames LIST]]\n"
         "                  [--wav FILE [--wav-rate HZ]] [--video FILE] [--max-wait S]\n"
         "                  [--record FILE]\n"
         "       velota-sim (--replay FILE | --verify FILE) [--ignore-data-mismatch]\n"
         "                  [--data DIR] [--state FILE] [--tones FILE] [--screens DIR] [--wav "
         "FILE]\n"
         "                  [--video FILE [--video-codec vp9|av1] [--video-scale N]]\n"
         "                  [--max-wait S]\n"
         "Plays the game on a simulated machine in virtual time, driven by a key script\n"
         "or by a recorded game.\n"
         "\n"
         "  --data DIR           the pictures (default: VELOTA_DATA, else the installed data)\n"
         "  --keys FILE          the key script: a regular file or a pipe, at most 16 MiB\n"
         "  --frames N           press Escape after frame N\n"
         "  --start-time S       the time of day at the start, 0 to 86399.99 s (default\n"
         "                       43200); it seeds the random numbers\n"
         "  --state FILE         the game state after every frame, as JSON Lines\n"
         "  --tones FILE         every tone queued and stopped, as JSON Lines\n"
         "  --screens DIR        a PNG of the screen after every frame, and end.png\n"
         "  --screen-frames LIST only these frames: N, A-B, separated by commas\n"
         "  --wav FILE           the speaker's sound, 16-bit mono at 48 kHz\n"
         "  --wav-rate HZ        at this rate instead, 8000 to 192000 (as a page's sound\n"
         "                       device has it)\n"
         "  --video FILE         the run as a WebM video (VP9 and Opus): every picture from\n"
         "                       the moment it was shown, 640N x 480N, and the sound\n"
         "  --video-codec C      vp9 (default) or av1, where FFmpeg's libraries have one\n"
         "  --video-scale N      1 to 4: the frame is N times 640x480 (default 2)\n"
         "  --max-wait S         give up on a wait longer than S virtual seconds (default\n"
         "                       600, at most 1e9; --verify waits as recorded unless\n"
         "                       given)\n"
         "  --record FILE        write the run as a replay (.vrec), however it ends\n"
         "  --replay FILE        play a recorded game and check it against its recording\n"
         "  --verify FILE        replay a game and say whether its score stands\n"
         "  --ignore-data-mismatch  play a replay recorded with other data, with a warning\n"
         "  --help               show this text\n"
         "  --version            show the version\n"
         "Options take their value as the next argument or after '='.\n"
         "\n"
         "A key script holds one line per run of frames: 'A[-B] KEY...' holds the keys\n"
         "in frames A to B (counted from 1). A KEY is esc, p, alt, space, up, left,\n"
         "right or another key name, or a scan code 1..127; '#' starts a comment.\n"
         "\n"
         "Exit status: 0 the game ended; 1 an input could not be read or an output\n"
         "could not be opened or written; 2 a usage error (a bad option or key\n"
         "script); 3 a wait could not end (a key the script never presses); 4 the\n"
         "replay went otherwise than its recording (a checkpoint or the end differs;\n"
         "for --verify: the score does not stand); 5 the replay cannot be played (not\n"
         "a replay, truncated, too large, garbled, an unknown version, other data).\n";
}

std::string version() { return std::string("velota-sim ") + VELOTA_VERSION + "\n"; }

// An option given twice keeps its last value, except for a replay, which may be named only once.
// --help and --version do not end the pass, so a bad option elsewhere on the line is still
// reported instead of the help.
SimOptions parse_options(std::span<const std::string_view> args) {
  SimOptions options;
  // The start time is a plain number with no "not given" state, so this flag records that the
  // option was used. A replay then refuses it whatever its value.
  bool start_given = false;
  bool video_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view option = args[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option == "--version") {
      options.version = true;
      continue;
    }
    if (!option.starts_with("--"))
      throw BadInput("unexpected argument '" + std::string(option) + "'");
    std::optional<std::string_view> inline_value;
    // Only the first '=' splits, so "--data=a=b" names the path "a=b". The two flags above are
    // compared before the split, which makes "--help=x" an unknown option.
    if (const std::size_t eq = option.find('='); eq != std::string_view::npos) {
      inline_value = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    const std::string name(option);
    // Moves on to the next argument unless the value came after '=', so a branch must call it
    // exactly once. Branches that quote the value in a message keep it in a variable first. The
    // next argument is taken whatever it looks like: "--keys --frames" reads a file called
    // "--frames".
    auto value = [&]() -> std::string_view {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw BadInput(name + " needs a value");
      return args[++i];
    };

    if (option == "--data") {
      options.data_dir = parse_path(option, value());
    } else if (option == "--keys") {
      options.keys_file = parse_path(option, value());
    } else if (option == "--frames") {
      const std::string_view text = value();
      const int frames = parse_count(text);
      // parse_count gives -1 for what is not a number or is too large, so this one test refuses
      // those along with 0.
      if (frames < 1) throw BadInput(name + ": '" + std::string(text) + "' is not a frame count");
      options.frames = frames;
    } else if (option == "--start-time") {
      options.start_time = parse_seconds(option, value());
      start_given = true;
      // The upper end is exclusive: 86399.99 passes and 86400 does not.
      if (options.start_time < 0.0 || options.start_time >= kSecondsPerDay) {
        throw BadInput(name + ": the time of day is 0 to less than 86400 seconds");
      }
    } else if (option == "--state") {
      options.state_file = parse_path(option, value());
    } else if (option == "--tones") {
      options.tones_file = parse_path(option, value());
    } else if (option == "--screens") {
      options.screens_dir = parse_path(option, value());
    } else if (option == "--screen-frames") {
      // FrameSet knows nothing of options, so its message gets the option's name put in front
      // here.
      try {
        options.screen_frames = FrameSet::parse(value());
      } catch (const BadInput& bad) {
        throw BadInput(name + ": " + bad.what());
      }
    } else if (option == "--wav") {
      options.wav_file = parse_path(option, value());
    } else if (option == "--video") {
      video_of(options).file = parse_path(option, value());
      video_given = true;
    } else if (option == "--video-codec") {
      const std::string_view text = value();
      const std::optional<VideoCodec> codec = parse_video_codec(text);
      if (!codec) throw BadInput(name + ": '" + std::string(text) + "' is not vp9 or av1");
      video_of(options).codec = *codec;
    } else if (option == "--video-scale") {
      const std::string_view text = value();
      const std::optional<int> scale = parse_video_scale(text);
      if (!scale) {
        throw BadInput(name + ": '" + std::string(text) + "' is not 1 to " +
                       std::to_string(kMostVideoScale));
      }
      video_of(options).scale = *scale;
    } else if (option == "--wav-rate") {
      const std::string_view text = value();
      const int rate = parse_count(text);
      // Text that is not a number arrives as -1 and fails the lower limit.
      if (rate < 8000 || rate > 192000) {
        throw BadInput(name + ": '" + std::string(text) + "' is not a rate from 8000 to 192000 Hz");
      }
      options.wav_rate = rate;
    } else if (option == "--max-wait") {
      options.max_wait = parse_seconds(option, value());
      // Lets the caller tell a limit that was asked for from the default, since --verify waits as
      // long as the recording did unless one was given.
      options.max_wait_given = true;
      if (options.max_wait <= 0.0 || options.max_wait > 1e9) {
        throw BadInput(name + ": give a positive number of seconds");
      }
    } else if (option == "--record") {
      options.record_file = parse_path(option, value());
    } else if (option == "--replay" || option == "--verify") {
      // Both spellings fill the same field, so "--replay a --verify b" is refused as well as the
      // same option twice.
      if (options.replay_file) throw BadInput(name + ": one replay at a time");
      options.replay_file = parse_path(option, value());
      options.verify = option == "--verify";
    } else if (option == "--ignore-data-mismatch" && !inline_value) {
      options.ignore_data_mismatch = true;
    } else {
      throw BadInput("unknown option '" + name + "'");
    }
  }
  if (options.replay_file) {
    // The recording decides the keys, the clock and the end.
    for (const auto& [given, what] :
         {std::pair{options.keys_file.has_value(), "--keys"},
          std::pair{options.frames.has_value(), "--frames"}, std::pair{start_given, "--start-time"},
          std::pair{options.record_file.has_value(), "--record"}}) {
      // Only the first conflict in the list's order is reported: with both --record and --keys
      // given, the message names --keys.
      if (given) throw BadInput(std::string(what) + " cannot go with a replay");
    }
  } else if (options.ignore_data_mismatch) {
    throw BadInput("--ignore-data-mismatch goes with --replay or --verify");
  }
  // Without this, "--video-scale 3" alone would leave a video choice that has no file to write.
  if (options.video && !video_given) throw BadInput("--video-codec and --video-scale need --video");
  if (options.video && options.verify) throw BadInput("--video goes with --replay, not --verify");
  if (options.screen_frames && !options.screens_dir) {
    throw BadInput("--screen-frames needs --screens");
  }
  return options;
}

}  // namespace velota::sim
