// The build without FFmpeg's libraries: every other part works, and a
// video is refused in one plain line.
#include "lib/video/video_file.h"

namespace velota {

std::optional<std::string> video_unavailable(VideoCodec /*codec*/) {
  return std::string("this build has no video support (FFmpeg's libraries were not found)");
}

std::string video_codec_note(VideoCodec /*codec*/) { return ""; }

std::unique_ptr<VideoFile> VideoFile::open(const std::filesystem::path& path,
                                           const VideoFormat& format, std::string* error) {
  if (error) *error = path.string() + ": " + *video_unavailable(format.codec);
  return nullptr;
}

}  // namespace velota
