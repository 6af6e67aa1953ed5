// The video figures' PSNR: the pictures of a video made by velota-sim
// against its screens of the same run, each at a moment its frame's picture
// stands. Usage: velota-video-psnr VIDEO SCREENS STATE START_TIME FRAME...
// (FRAME "end": the closing picture, from the last picture to the end).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/sim/screens.h"
#include "tests/hosts/sim/video_frames.h"

int main(int argc, char** argv) {
  using namespace velota::testing;
  if (argc < 6) {
    std::fputs("usage: velota-video-psnr VIDEO SCREENS STATE START_TIME FRAME...\n", stderr);
    return 2;
  }
  const std::filesystem::path video = argv[1], screens = argv[2];
  const StateLog state = read_state_log(argv[3]);
  const double start = std::strtod(argv[4], nullptr);
  const std::vector<double> times = picture_times(video);
  const std::vector<std::string> size =
      probe(video, {"-select_streams", "v", "-show_entries", "stream=width,height"});
  if (times.empty() || size.size() != 2) return 1;
  const FrameSize frame_size{std::stoi(size[0]), std::stoi(size[1])};
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("velota-psnr-" + std::to_string(getpid()) + ".rgb");
  for (int k = 5; k < argc; ++k) {
    const std::string which = argv[k];
    double at = 0;
    std::filesystem::path screen;
    if (which == "end") {
      const std::vector<std::string> duration = probe(video, {"-show_entries", "format=duration"});
      at = (times.back() + std::stod(duration.at(0))) / 2;
      screen = screens / "end.png";
    } else {
      const int n = std::stoi(which);
      at = picture_moment(state, n, start);
      screen = screens / velota::sim::screen_file_name(n);
    }
    const Comparison c =
        compare(frame_at(video, times, at, scratch), frame_size, read_screen(screen));
    std::printf("%s %.2f\n", which.c_str(), c.psnr);
  }
  std::filesystem::remove(scratch);
  return 0;
}
