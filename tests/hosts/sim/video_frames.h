// A video as a viewer's tools see it: ffprobe's answers, the picture
// ffmpeg decodes at a moment, its sound, and how close a decoded picture is
// to the simulator's screen of the same moment. For the video tests and
// the video figures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {

inline constexpr int kVideoSampleRate = 48000;

struct FrameSize {
  int width = 0, height = 0;
};

// The game's clock steps by this.
inline constexpr double kTick = 65536.0 / 1193182.0;

// A moment frame n's picture surely stands, in seconds of the run: after
// the tick frame n began at, before frame n + 1 is due.
inline double picture_moment(const StateLog& state, int n, double start_time) {
  const double due = state.real(n, "next_frame_time") - start_time;
  const double began =
      n > 1 ? state.real(n - 1, "next_frame_time") - start_time + kTick : due - 0.1;
  return (began + due) / 2;
}

inline bool ffmpeg_here() { return run_child({"ffprobe", "-version"}).exit_code == 0; }

// One value of ffprobe's "-of default=nw=1:nk=1" output per line.
inline std::vector<std::string> probe(const std::filesystem::path& file,
                                      const std::vector<std::string>& what) {
  std::vector<std::string> argv{"ffprobe", "-v", "error"};
  argv.insert(argv.end(), what.begin(), what.end());
  argv.insert(argv.end(), {"-of", "default=nw=1:nk=1", file.string()});
  const ChildRun run = run_child(argv);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The moments the video's pictures begin at, in seconds.
inline std::vector<double> picture_times(const std::filesystem::path& video) {
  std::vector<double> times;
  for (const std::string& line :
       probe(video, {"-select_streams", "v", "-show_entries", "frame=pts_time"})) {
    times.push_back(std::stod(line));
  }
  return times;
}

// The picture the video shows at `seconds` (the last of `times` to begin
// by then, as a player shows it), as 8-bit RGB.
inline std::vector<std::uint8_t> frame_at(const std::filesystem::path& video,
                                          const std::vector<double>& times, double seconds,
                                          const std::filesystem::path& out) {
  const auto after = std::upper_bound(times.begin(), times.end(), seconds);
  EXPECT_NE(after, times.begin()) << "no picture by " << seconds << " s";
  if (after != times.begin()) seconds = *(after - 1);
  // ffmpeg's -ss gives the first picture that begins at or after it.
  const ChildRun run =
      run_child({"ffmpeg", "-v", "error", "-y", "-ss", seconds_text(seconds), "-i", video.string(),
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string bytes = file_text(out);
  return {bytes.begin(), bytes.end()};
}

// The sound of a file (the video's or the WAV's) as 16-bit mono samples at 48 kHz.
inline std::vector<std::int16_t> sound_of(const std::filesystem::path& file,
                                          const std::filesystem::path& out) {
  const ChildRun run =
      run_child({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-map", "0:a", "-f", "s16le",
                 "-ac", "1", "-ar", std::to_string(kVideoSampleRate), out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string bytes = file_text(out);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The screen's pixel under each pixel of the frame: columns by whole
// factors, rows repeated whole, as a monitor's 4:3 shape asks.
inline int source(int at, int out, int picture) {
  return static_cast<int>((2 * static_cast<long long>(at) + 1) * picture / (2 * out));
}

struct Comparison {
  double psnr = 0;
  // Over the frame's pixels where `other` differs from `screen`: the
  // squared error against each.
  double error_here = 0, error_other = 0;
  long differing = 0;
};

inline Comparison compare(const std::vector<std::uint8_t>& frame, FrameSize size,
                          const RgbaImage& screen, const RgbaImage* other = nullptr) {
  const int kWidth = size.width, kHeight = size.height;
  Comparison result;
  double total = 0;
  for (int y = 0; y < kHeight; ++y) {
    const int sy = source(y, kHeight, screen.height);
    for (int x = 0; x < kWidth; ++x) {
      const int sx = source(x, kWidth, screen.width);
      const std::uint8_t* got = frame.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
      const std::uint8_t* want =
          screen.rgba.data() + (static_cast<std::size_t>(sy) * screen.width + sx) * 4;
      const std::uint8_t* was =
          other ? other->rgba.data() + (static_cast<std::size_t>(sy) * other->width + sx) * 4
                : nullptr;
      double here = 0, there = 0;
      for (int c = 0; c < 3; ++c) {
        here += std::pow(got[c] - want[c], 2);
        if (was) there += std::pow(got[c] - was[c], 2);
      }
      total += here;
      if (was && !std::equal(want, want + 3, was)) {
        result.error_here += here;
        result.error_other += there;
        ++result.differing;
      }
    }
  }
  const double mse = total / (3.0 * kWidth * kHeight);
  result.psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  return result;
}

// When the sound first stands out of silence: the first sample above a
// tenth of the loudest, in seconds.
inline double first_sound(const std::vector<std::int16_t>& samples) {
  int loudest = 0;
  for (std::int16_t s : samples) loudest = std::max(loudest, std::abs(int{s}));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(int{samples[i]}) > loudest / 10) return static_cast<double>(i) / kVideoSampleRate;
  }
  return -1;
}

}  // namespace velota::testing
