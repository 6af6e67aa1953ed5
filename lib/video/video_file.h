// A video file of pictures and sound, made with FFmpeg's libraries where
// the build found them: WebM, the pictures in VP9 (or AV1) with the colour
// of every pixel kept (4:4:4), the sound in Opus. Each picture stands from
// its own moment to the next one's, in milliseconds (the WebM time base), so
// a picture that stood a quarter of a second is one frame, not fifteen.
// Written as every output is (lib/files/output_file.h): a temporary file
// that takes the name only when the whole video is in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace velota {

enum class VideoCodec { vp9, av1 };

struct VideoFormat {
  int width = 1280;  // of every picture, in pixels
  int height = 960;
  VideoCodec codec = VideoCodec::vp9;
  int sample_rate = 48000;  // of the mono sound, as Opus takes it
  int threads = 0;          // the encoders' threads; 0: one a core
  // Tags of the file (name, value), such as ("SCORE", "2510").
  std::vector<std::pair<std::string, std::string>> tags;
};

// Why this build cannot write videos of `codec` ("this build has no video
// support (FFmpeg's libraries)", "FFmpeg's libraries here have no AV1
// encoder"); nothing when it can.
std::optional<std::string> video_unavailable(VideoCodec codec);

// A note for the user about how `codec` is written here, if there is one
// to give (an encoder that keeps only a quarter of the colour); else empty.
std::string video_codec_note(VideoCodec codec);

class VideoFile {
 public:
  // Null, with `error` set, when the file cannot be written or the codec
  // is not there.
  static std::unique_ptr<VideoFile> open(const std::filesystem::path& path,
                                         const VideoFormat& format, std::string* error = nullptr);
  virtual ~VideoFile() = default;

  // A picture of width x height pixels 0xAARRGGBB, rows top to bottom,
  // shown from `at_ms` (not before the last picture's moment; one at the
  // same moment replaces it). False, with error() set, on a failure.
  virtual bool add_picture(std::span<const std::uint32_t> argb, std::int64_t at_ms) = 0;
  // The next samples of the sound, from time 0 on.
  virtual bool add_sound(std::span<const std::int16_t> samples) = 0;
  // The last picture stands until `end_ms`; the file takes its name.
  virtual bool finish(std::int64_t end_ms) = 0;
  virtual const std::string& error() const = 0;
};

}  // namespace velota
