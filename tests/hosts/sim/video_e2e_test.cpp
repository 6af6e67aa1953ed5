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
#include "tests/hosts/sim/video_frames.h"

namespace velota::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kStartTime = 43200.0;
constexpr FrameSize kFrame{1280, 960};  // the default
constexpr double kClosingSeconds = 2;

// One won game through every scene, run once for all the tests: its video,
// screens, WAV file, state and tones, and the closing picture standing at
// the end as long as a player looks at it before pressing Space.
class VideoTest : public ::testing::Test {
 public:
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
         "--video", video().string(), "--wav", VideoTest::workspace_->file("run.wav").string(),
         "--screens", screens().string(), "--screen-frames", frames});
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

  static fs::path video() { return VideoTest::workspace_->file("run.webm"); }
  static fs::path screens() { return VideoTest::workspace_->file("screens"); }
  static RgbaImage screen(int frame) {
    return read_screen(screens() / sim::screen_file_name(frame));
  }

 public:
  static inline std::unique_ptr<SimWorkspace> workspace_;
  static inline SimRun run_;
  static inline int won_ = 0, mid_ = 0;
};

// One video and one sound stream, as long as the WAV, at the monitor's shape.
void streams_and_length() {
  EXPECT_EQ(probe(VideoTest::video(), {"-show_entries", "format=format_name"}),
            std::vector<std::string>{"matroska,webm"});
  EXPECT_EQ(probe(VideoTest::video(), {"-show_entries", "stream=codec_type,codec_name"}),
            (std::vector<std::string>{"vp9", "video", "opus", "audio"}));
  EXPECT_EQ(probe(VideoTest::video(), {"-select_streams", "v", "-show_entries",
                                       "stream=width,height,pix_fmt,display_aspect_ratio"}),
            (std::vector<std::string>{"1280", "960", "4:3", "yuv444p"}));
  const std::vector<std::string> duration =
      probe(VideoTest::video(), {"-show_entries", "format=duration"});
  ASSERT_EQ(duration.size(), 1u);
  const double wav_seconds =
      static_cast<double>(fs::file_size(VideoTest::workspace_->file("run.wav")) - 44) / 2 /
      kVideoSampleRate;
  EXPECT_NEAR(std::stod(duration[0]), wav_seconds, 0.020) << "one Opus frame is 20 ms";
}

// Each picture is the simulator's screen of its moment.
void pictures() {
  const StateLog state = VideoTest::workspace_->state();
  ASSERT_GE(state.frames.size(), static_cast<std::size_t>(VideoTest::mid_));
  const std::vector<double> times = picture_times(VideoTest::video());
  struct Moment {
    const char* what;
    int frame;
  };
  for (const Moment& m : {Moment{"the first scene", 1}, Moment{"the first scene", 2},
                          Moment{"mid-play", VideoTest::mid_}}) {
    SCOPED_TRACE(std::string(m.what) + ", frame " + std::to_string(m.frame));
    const double at = picture_moment(state, m.frame, kStartTime);
    const std::vector<std::uint8_t> frame =
        frame_at(VideoTest::video(), times, at, VideoTest::workspace_->file("frame.rgb"));
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kFrame.width * kFrame.height * 3))
        << "at " << at;
    const RgbaImage here = VideoTest::screen(m.frame);
    const RgbaImage before = VideoTest::screen(m.frame > 1 ? m.frame - 1 : m.frame + 1);
    const Comparison c = compare(frame, kFrame, here, &before);
    EXPECT_GE(c.psnr, 35.0) << "at " << at << " s";
    std::cout << m.what << ", frame " << m.frame << ": PSNR " << c.psnr << " dB\n";
    // Where this frame's screen and its neighbour's differ, the video
    // shows this one's.
    ASSERT_GT(c.differing, 0);
    EXPECT_LT(c.error_here, c.error_other / 4) << c.differing << " pixels differ";
  }
  {
    SCOPED_TRACE("the closing picture, in the same frame");
    const RgbaImage closing = read_screen(VideoTest::screens() / "end.png");
    ASSERT_EQ(closing.width, 320);
    // It stands from the last picture to the end.
    const std::vector<std::string> duration =
        probe(VideoTest::video(), {"-show_entries", "format=duration"});
    ASSERT_FALSE(times.empty());
    ASSERT_EQ(duration.size(), 1u);
    EXPECT_GT(std::stod(duration[0]) - times.back(), kClosingSeconds - kTick);
    const double at = (times.back() + std::stod(duration[0])) / 2;
    const Comparison c =
        compare(frame_at(VideoTest::video(), times, at, VideoTest::workspace_->file("end.rgb")),
                kFrame, closing);
    EXPECT_GE(c.psnr, 35.0) << "at " << at << " s";
    std::cout << "the closing picture: PSNR " << c.psnr << " dB\n";
  }
}

// The first tone sounds at its virtual moment.
void first_tone() {
  const std::vector<ToneLine> tones = VideoTest::workspace_->tones();
  const auto first =
      std::find_if(tones.begin(), tones.end(), [](const ToneLine& t) { return t.freq > 0; });
  ASSERT_NE(first, tones.end());
  const double due = static_cast<double>(first->start) * 2048.0 / 1193182.0;
  const double in_wav = first_sound(
      sound_of(VideoTest::workspace_->file("run.wav"), VideoTest::workspace_->file("w.pcm")));
  const double in_video =
      first_sound(sound_of(VideoTest::video(), VideoTest::workspace_->file("v.pcm")));
  EXPECT_NEAR(in_wav, due, 0.005);
  EXPECT_NEAR(in_video, due, 0.005);
}

TEST_F(VideoTest, AWonGameAsAViewerSeesAndHearsIt) {
  {
    SCOPED_TRACE("the streams and the length");
    streams_and_length();
  }
  {
    SCOPED_TRACE("the pictures");
    pictures();
  }
  {
    SCOPED_TRACE("the sound");
    first_tone();
  }
}

// What cannot be made into a video is refused before anything is written:
// a replay past the bounds, options that are no codec or size.
TEST(VideoRefusalTest, NothingIsWrittenForWhatCannotBeAVideo) {
  if (!ffmpeg_here()) GTEST_SKIP() << "no ffprobe and ffmpeg here";
  SimWorkspace w;
  ASSERT_EQ(record_defended_game(w, "game.vrec").exit_code, 0);
  // The recording made a million frames long: its checkpoints as many (of
  // any digest: it is refused before it plays), its end saying so.
  const std::string recorded = file_text(w.file("game.vrec"));
  constexpr int kFrames = 1'000'001;
  const std::size_t checks = recorded.find("\nchecks ") + 1;
  const std::size_t fields = recorded.find("\nfields ") + 1;
  std::string boasted = recorded.substr(0, checks) + "checks " + std::to_string(kFrames) + "\n";
  for (int done = 0; done < kFrames; done += 64) {
    boasted +=
        "c " + std::string(static_cast<std::size_t>(std::min(64, kFrames - done)), 'A') + "\n";
  }
  boasted += recorded.substr(fields);
  const std::size_t frames = boasted.find(" frames ") + 8;
  boasted.replace(frames, boasted.find(' ', frames) - frames, std::to_string(kFrames));
  write_file(w.file("long.vrec"), boasted);
  const std::string out = w.file("out.webm").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {"a replay of too many frames",
       {"--replay", w.file("long.vrec").string(), "--video", out},
       1,
       "too long for a video"},
      {"no such codec",
       {"--replay", w.file("game.vrec").string(), "--video", out, "--video-codec", "h264"},
       2,
       "not vp9 or av1"},
      {"a frame too large",
       {"--replay", w.file("game.vrec").string(), "--video", out, "--video-scale", "5"},
       2,
       "not 1 to 4"},
      {"a codec without a video",
       {"--replay", w.file("game.vrec").string(), "--video-codec", "av1"},
       2,
       "need --video"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--data", w.data().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const SimRun run = run_sim(args);
    if (run.err.find("no video support") != std::string::npos) GTEST_SKIP() << run.err;
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
    for (const auto& entry : fs::directory_iterator(w.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace velota::testing
