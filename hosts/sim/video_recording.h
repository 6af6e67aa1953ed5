// A run of the simulated machine as a video: every picture the monitor
// showed, from the virtual moment it was shown to the next one's, and the
// speaker's sound as the WAV file has it. The pictures fill a 4:3 frame of
// square pixels, 640N x 480N, each picture column N (or 2N) columns wide and
// each row repeated whole (two or three times at N = 2): no row is blended
// with its neighbour, so the one-pixel patterns stay as they were.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/sharp_scaler.h"
#include "hosts/sim/sim_machine.h"
#include "lib/video/video_file.h"
#include "platform/speaker_renderer.h"

namespace velota::sim {

inline constexpr int kMostVideoScale = 4;  // 2560x1920
// The most of a video a run may make, in virtual time: a replay's pause
// stands still in a video too, and a day of it is no game.
inline constexpr std::int64_t kMostVideoSeconds = 24 * 3600;

struct VideoChoice {
  std::filesystem::path file;
  VideoCodec codec = VideoCodec::vp9;
  int scale = 2;                       // the frame is 640 x 480 times this: 1280x960
  std::string program = "velota-sim";  // who says how far it got, on a terminal
};

// "vp9", "av1"; nothing for another name.
std::optional<VideoCodec> parse_video_codec(std::string_view text);
// "1" to "4"; nothing for anything else.
std::optional<int> parse_video_scale(std::string_view text);

class VideoRecording {
 public:
  // What a recording says of itself on a terminal while it goes: "name:
  // video frame 812 of 1457"; `name` empty: nothing.
  struct Progress {
    std::string name;
    std::optional<int> frames;  // the run's length, when known
  };

  // Null with `error` set when the file cannot be opened or the libraries
  // lack an encoder. `tags` go into the file (score, level, date).
  static std::unique_ptr<VideoRecording> open(const VideoChoice& choice,
                                              std::vector<std::pair<std::string, std::string>> tags,
                                              Progress progress, std::string* error = nullptr);
  VideoRecording(std::unique_ptr<VideoFile> file, int width, int height, Progress progress);
  ~VideoRecording();
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  // The monitor showed `picture` at machine time `at` (a picture of no
  // size, the text mode, is black).
  void show(const ShownPicture& picture, Nanoseconds at);
  // The sound up to a little before `now`: the part of `schedule` the game
  // can no longer change.
  void sound_until(const std::vector<SpeakerChange>& schedule, Nanoseconds now);
  // Frame `frame` of the run is over (for the progress line).
  void frame_done(int frame, Nanoseconds now);
  // The run is over: the sound to `samples` at the sample rate, the last
  // picture standing to its end, the file under its name. Empty when it
  // worked, else what went wrong.
  std::optional<std::string> finish(const std::vector<SpeakerChange>& schedule,
                                    std::int64_t samples);

  static constexpr int kSampleRate = 48000;

 private:
  void note(const std::string& problem);
  // Past the most a video may hold (and noted so); `at` in machine time.
  bool too_long(Nanoseconds at);
  void render_to(std::int64_t samples);
  void schedule_from(const std::vector<SpeakerChange>& schedule);
  void clear_progress();

  std::unique_ptr<VideoFile> file_;
  int width_, height_;
  Progress progress_;
  SharpScaler scaler_;
  int scaled_width_ = 0, scaled_height_ = 0;  // of the pictures scaler_ is prepared for
  std::vector<std::uint32_t> picture_;        // the last picture in colours
  std::vector<std::uint32_t> frame_;          // and scaled to the frame
  std::vector<PixelRect> changes_, written_;
  SpeakerRenderer renderer_{kSampleRate, 0};
  std::int64_t rendered_ = 0;  // samples
  std::vector<std::int16_t> block_;
  std::optional<std::string> problem_;
  std::chrono::steady_clock::time_point last_progress_{};
  bool progress_shown_ = false;
};

}  // namespace velota::sim
