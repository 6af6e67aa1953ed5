// The runner's command line:
//   velota-sim [--data DIR] [--keys FILE] [--frames N] [--start-time S]
//              [--state FILE] [--tones FILE] [--screens DIR [--screen-frames LIST]]
//              [--wav FILE] [--video FILE [--video-codec vp9|av1] [--video-scale N]]
//              [--max-wait S] [--record FILE]
//   velota-sim (--replay FILE | --verify FILE) [--ignore-data-mismatch] [outputs]
// Options take their value as the next argument or after '='.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hosts/sim/frame_set.h"
#include "hosts/sim/video_recording.h"

namespace velota::sim {

struct SimOptions {
  std::optional<std::filesystem::path> data_dir;  // chosen at start when absent
  std::optional<std::filesystem::path> keys_file;
  std::optional<int> frames;    // Escape goes down at the end of the pass that ran this frame
  double start_time = 43200.0;  // seconds after midnight
  std::optional<std::filesystem::path> state_file;
  std::optional<std::filesystem::path> tones_file;
  std::optional<std::filesystem::path> screens_dir;
  std::optional<FrameSet> screen_frames;  // all frames when absent
  std::optional<std::filesystem::path> wav_file;
  int wav_rate = 48000;                              // samples per second
  double max_wait = 600.0;                           // virtual seconds
  std::optional<VideoChoice> video;                  // --video FILE, --video-codec, --video-scale
  bool max_wait_given = false;                       // --verify's waits are limited only then
  std::optional<std::filesystem::path> record_file;  // the run as a replay
  std::optional<std::filesystem::path> replay_file;  // play this replay instead of keys
  bool verify = false;                               // --verify: say whether its score stands
  bool ignore_data_mismatch = false;
  bool help = false;
  bool version = false;
};

// Throws BadInput naming the option that is wrong.
SimOptions parse_options(std::span<const std::string_view> args);

// --help: every option, what a key script holds, and the exit status.
std::string usage();
// --version: "velota-sim 0.1.0".
std::string version();

}  // namespace velota::sim
