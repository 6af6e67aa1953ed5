// Through velota-sim: a won game as a video, as someone who gets the file
// meets it: ffprobe reads its streams and its length, ffmpeg decodes its
// pictures at chosen moments and its sound, and each is held against the
// simulator's own screens, WAV file and tone log of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sim/screens.h"
#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kStartTime = 43200.0;
constexpr int kWidth = 1280, kHeight = 960;  // the default frame
constexpr int kSampleRate = 48000;
constexpr double kClosingSeconds = 2;
constexpr double kTick = 65536.0 / 1193182.0;  // the game's clock steps by this

bool ffmpeg_here() { return run_child({"ffprobe", "-version"}).exit_code == 0; }

// One value of ffprobe's "-of default=nw=1:nk=1" output per line.
std::vector<std::string> probe(const fs::path& file, const std::vector<std::string>& what) {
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
std::vector<double> picture_times(const fs::path& video) {
  std::vector<double> times;
  for (const std::string& line :
       probe(video, {"-select_streams", "v", "-show_entries", "frame=pts_time"})) {
    times.push_back(std::stod(line));
  }
  return times;
}

// The picture the video shows at `seconds` (the last of `times` to begin
// by then, as a player shows it), as 8-bit RGB.
std::vector<std::uint8_t> frame_at(const fs::path& video, const std::vector<double>& times,
                                   double seconds, const fs::path& out) {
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
std::vector<std::int16_t> sound_of(const fs::path& file, const fs::path& out) {
  const ChildRun run =
      run_child({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-map", "0:a", "-f", "s16le",
                 "-ac", "1", "-ar", std::to_string(kSampleRate), out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string bytes = file_text(out);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The screen's pixel under each pixel of the frame: columns by whole
// factors, rows repeated whole, as a monitor's 4:3 shape asks.
int source(int at, int out, int picture) {
  return static_cast<int>((2 * static_cast<long long>(at) + 1) * picture / (2 * out));
}

struct Comparison {
  double psnr = 0;
  // Over the frame's pixels where `other` differs from `screen`: the
  // squared error against each.
  double error_here = 0, error_other = 0;
  long differing = 0;
};

Comparison compare(const std::vector<std::uint8_t>& frame, const RgbaImage& screen,
                   const RgbaImage* other = nullptr) {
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
double first_sound(const std::vector<std::int16_t>& samples) {
  int loudest = 0;
  for (std::int16_t s : samples) loudest = std::max(loudest, std::abs(int{s}));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(int{samples[i]}) > loudest / 10) return static_cast<double>(i) / kSampleRate;
  }
  return -1;
}

// One won game through every scene, run once for all the tests: its video,
// screens, WAV file, state and tones, and the closing picture standing at
// the end as long as a player looks at it before pressing Space.
class VideoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!ffmpeg_here()) return;
    DefenceChoices choices;
    choices.frames = 5000;
    const DefencePlan plan = plan_defence(random_outcomes(kStartTime, choices.frames), choices);
    ASSERT_GT(plan.won_at, 0);
    won_ = plan.won_at;
    mid_ = won_ / 2;
    workspace_ = std::make_unique<SimWorkspace>();
    const std::string frames = "1-2," + std::to_string(mid_ - 1) + "-" + std::to_string(mid_);
    // Space goes up before the winning frame: the closing picture stands
    // until the runner gives up on it, kClosingSeconds later.
    run_ = workspace_->run(
        plan.script(won_ - 1),
        {"--start-time", seconds_text(kStartTime), "--max-wait", seconds_text(kClosingSeconds),
         "--video", video().string(), "--wav", workspace_->file("run.wav").string(), "--screens",
         screens().string(), "--screen-frames", frames});
  }
  static void TearDownTestSuite() { workspace_.reset(); }

  void SetUp() override {
    if (!ffmpeg_here()) GTEST_SKIP() << "no ffprobe and ffmpeg here";
    if (run_.exit_code == 5 || run_.err.find("no video support") != std::string::npos) {
      GTEST_SKIP() << "this build makes no videos: " << run_.err;
    }
    ASSERT_EQ(run_.exit_code, 3) << run_.err;  // given up at the closing picture
    ASSERT_NE(run_.err.find("for Space"), std::string::npos) << run_.err;
    ASSERT_TRUE(fs::exists(video())) << run_.err;
  }

  static fs::path video() { return workspace_->file("run.webm"); }
  static fs::path screens() { return workspace_->file("screens"); }
  static RgbaImage screen(int frame) {
    return read_screen(screens() / sim::screen_file_name(frame));
  }
  // A moment frame n's picture surely stands: after the tick frame n
  // began at, before frame n + 1 is due.
  static double moment_of(const StateLog& state, int n) {
    const double due = state.real(n, "next_frame_time") - kStartTime;
    const double began =
        n > 1 ? state.real(n - 1, "next_frame_time") - kStartTime + kTick : due - 0.1;
    return (began + due) / 2;
  }

  static inline std::unique_ptr<SimWorkspace> workspace_;
  static inline SimRun run_;
  static inline int won_ = 0, mid_ = 0;
};

TEST_F(VideoTest, OneVideoAndOneSoundStreamAsLongAsTheWavAtTheMonitorsShape) {
  EXPECT_EQ(probe(video(), {"-show_entries", "format=format_name"}),
            std::vector<std::string>{"matroska,webm"});
  EXPECT_EQ(probe(video(), {"-show_entries", "stream=codec_type,codec_name"}),
            (std::vector<std::string>{"vp9", "video", "opus", "audio"}));
  EXPECT_EQ(probe(video(), {"-select_streams", "v", "-show_entries",
                            "stream=width,height,pix_fmt,display_aspect_ratio"}),
            (std::vector<std::string>{"1280", "960", "4:3", "yuv444p"}));
  const std::vector<std::string> duration = probe(video(), {"-show_entries", "format=duration"});
  ASSERT_EQ(duration.size(), 1u);
  const double wav_seconds =
      static_cast<double>(fs::file_size(workspace_->file("run.wav")) - 44) / 2 / kSampleRate;
  EXPECT_NEAR(std::stod(duration[0]), wav_seconds, 0.020) << "one Opus frame is 20 ms";
}

TEST_F(VideoTest, EachPictureIsTheSimulatorsScreenOfItsMoment) {
  const StateLog state = workspace_->state();
  ASSERT_GE(state.frames.size(), static_cast<std::size_t>(mid_));
  const std::vector<double> times = picture_times(video());
  struct Moment {
    const char* what;
    int frame;
  };
  for (const Moment& m :
       {Moment{"the first scene", 1}, Moment{"the first scene", 2}, Moment{"mid-play", mid_}}) {
    SCOPED_TRACE(std::string(m.what) + ", frame " + std::to_string(m.frame));
    const double at = moment_of(state, m.frame);
    const std::vector<std::uint8_t> frame =
        frame_at(video(), times, at, workspace_->file("frame.rgb"));
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight * 3)) << "at " << at;
    const RgbaImage here = screen(m.frame);
    const RgbaImage before = screen(m.frame > 1 ? m.frame - 1 : m.frame + 1);
    const Comparison c = compare(frame, here, &before);
    EXPECT_GE(c.psnr, 35.0) << "at " << at << " s";
    std::cout << m.what << ", frame " << m.frame << ": PSNR " << c.psnr << " dB\n";
    // Where this frame's screen and its neighbour's differ, the video
    // shows this one's.
    ASSERT_GT(c.differing, 0);
    EXPECT_LT(c.error_here, c.error_other / 4) << c.differing << " pixels differ";
  }
  {
    SCOPED_TRACE("the closing picture, in the same frame");
    const RgbaImage closing = read_screen(screens() / "end.png");
    ASSERT_EQ(closing.width, 320);
    // It stands from the last picture to the end.
    const std::vector<std::string> duration = probe(video(), {"-show_entries", "format=duration"});
    ASSERT_FALSE(times.empty());
    ASSERT_EQ(duration.size(), 1u);
    EXPECT_GT(std::stod(duration[0]) - times.back(), kClosingSeconds - kTick);
    const double at = (times.back() + std::stod(duration[0])) / 2;
    const Comparison c =
        compare(frame_at(video(), times, at, workspace_->file("end.rgb")), closing);
    EXPECT_GE(c.psnr, 35.0) << "at " << at << " s";
    std::cout << "the closing picture: PSNR " << c.psnr << " dB\n";
  }
}

TEST_F(VideoTest, TheFirstToneSoundsAtItsVirtualMoment) {
  const std::vector<ToneLine> tones = workspace_->tones();
  const auto first =
      std::find_if(tones.begin(), tones.end(), [](const ToneLine& t) { return t.freq > 0; });
  ASSERT_NE(first, tones.end());
  const double due = static_cast<double>(first->start) * 2048.0 / 1193182.0;
  const double in_wav =
      first_sound(sound_of(workspace_->file("run.wav"), workspace_->file("w.pcm")));
  const double in_video = first_sound(sound_of(video(), workspace_->file("v.pcm")));
  EXPECT_NEAR(in_wav, due, 0.005);
  EXPECT_NEAR(in_video, due, 0.005);
}

}  // namespace
}  // namespace velota::testing
