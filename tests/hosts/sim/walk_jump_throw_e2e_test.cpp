// Through velota-sim: walking and the clamp, the pacing by position, the
// jump phases with Up held, and throws filling the three slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kFrames = 43;

class WalkJumpThrowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No taxi in the whole run: a crash would put the player back at 1.
    start_time_ = find_start_time(kFrames, [](const std::vector<int>& outcomes) {
      return std::none_of(outcomes.begin() + 1, outcomes.end(), brings_taxi);
    });
    workspace_ = new SimWorkspace;
    const std::string keys = ScriptBuilder()
                                 .text("# walk to the right bound and back to the left one\n")
                                 .hold(2, 22, "right")
                                 .hold(23, 42, "left")
                                 .hold(2, 9, "up")
                                 .hold(2, 5, "alt")
                                 .at(41, "alt")  // walking left from 20: a throw at 0
                                 .at(30, "p")    // a pause, ended at once by P still held
                                 .str();
    result_ = workspace_->run(
        keys, {"--start-time", seconds_text(start_time_), "--frames", std::to_string(kFrames)});
    state_ = workspace_->state();
    tones_ = workspace_->tones();
  }
  static void TearDownTestSuite() {
    delete workspace_;
    workspace_ = nullptr;
  }

  static long long x(int frame) { return state_.get(frame, "player_x"); }
  // The footstep comes after the throw tones of a frame with Alt and before
  // anything later in the frame (a hazard hit).
  static ToneLine footstep(int frame) {
    const bool throws = frame == 2 || frame == 3 || frame == 4 || frame == 41;
    std::vector<ToneLine> in_frame;
    for (const ToneLine& t : tones_) {
      if (t.frame == frame && t.freq != 0) in_frame.push_back(t);
    }
    const std::size_t at = throws ? 3 : 0;
    return at < in_frame.size() ? in_frame[at] : ToneLine{};
  }
  static std::vector<long long> shots(int frame, const char* field) {
    return state_.at(frame).at(field).items;
  }

  static inline double start_time_ = 0;
  static inline SimWorkspace* workspace_ = nullptr;
  static inline SimRun result_;
  static inline StateLog state_;
  static inline std::vector<ToneLine> tones_;
};

TEST_F(WalkJumpThrowTest, RunsToTheFrameAskedForAndEndsAsAfterEscape) {
  EXPECT_EQ(result_.exit_code, 0) << result_.err;
  EXPECT_EQ(result_.out, "");
  ASSERT_EQ(state_.frames.size(), static_cast<std::size_t>(kFrames));
  EXPECT_EQ(state_.end_reason(), "escape");
  EXPECT_EQ(state_.end->at("frame").i(), kFrames);
  EXPECT_EQ(state_.header.at("seed").d(), double{start_seed(start_time_)});
}

TEST_F(WalkJumpThrowTest, WalksInStepsOf20BetweenTheBounds) {
  std::vector<long long> walked;
  for (int frame = 1; frame <= kFrames; ++frame) walked.push_back(x(frame));
  // Right from the clamp's 1 to 380 and on against it, then left to 1 and on against it.
  EXPECT_THAT(walked,
              ElementsAreArray<long long>({1,   21,  41,  61,  81,  101, 121, 141, 161, 181, 201,
                                           221, 241, 261, 281, 301, 321, 341, 361, 380, 380, 380,
                                           360, 340, 320, 300, 280, 260, 240, 220, 200, 180, 160,
                                           140, 120, 100, 80,  60,  40,  20,  1,   1,   1}));
}

TEST_F(WalkJumpThrowTest, FootstepsSoundThePositionBeforeTheClamp) {
  struct Case {
    int frame, freq;
  } cases[] = {{1, 68}, {2, 89}, {20, 449}, {21, 468}, {23, 428}, {41, 68}, {42, 49}, {43, 69}};
  for (const Case& c : cases) {
    EXPECT_EQ(footstep(c.frame).freq, c.freq) << "frame " << c.frame;
  }
  for (int frame = 1; frame <= kFrames; ++frame) {
    EXPECT_EQ(footstep(frame).periods, 6) << "frame " << frame;
  }
}

TEST_F(WalkJumpThrowTest, BaseDelayFollowsThePositionAndHoldsOn200And300) {
  // The delay of frame n is chosen from the position after frame n - 1.
  for (int frame = 2; frame <= kFrames; ++frame) {
    const long long before = x(frame - 1);
    const float previous = state_.real(frame - 1, "base_delay");
    const float expected = before < 200                   ? 0.25f
                           : before > 200 && before < 300 ? 0.15f
                           : before > 300                 ? 0.1f
                                                          : previous;
    EXPECT_EQ(state_.real(frame, "base_delay"), expected) << "frame " << frame;
  }
  EXPECT_EQ(x(26), 300);
  EXPECT_EQ(state_.real(27, "base_delay"), 0.1f);
  EXPECT_EQ(x(31), 200);
  EXPECT_EQ(state_.real(32, "base_delay"), 0.15f);
  EXPECT_EQ(state_.real(1, "base_delay"), 0.25f);  // from player_x 0 before the first frame
}

TEST_F(WalkJumpThrowTest, PauseHoldsItsFrameForTheBusyCount) {
  // Frames 28 to 31 are all 0.15 s apart after their end; frame 30 lasts
  // the pause's count longer (about half a second) and goes on with P still held.
  auto gap = [](int frame) {
    return state_.real(frame, "next_frame_time") - state_.real(frame - 1, "next_frame_time");
  };
  EXPECT_NEAR(gap(30) - gap(29), 0.5, 0.1);
  EXPECT_NEAR(gap(31), gap(29), 0.06);
  EXPECT_EQ(x(30), 220);
}

TEST_F(WalkJumpThrowTest, UpHeldJumpsWithOneFrameOnTheRoadBetweenJumps) {
  struct Phase {
    int height, phase, active;
  };
  const Phase expected[] = {{0, 0, 0},  {40, 1, 1}, {30, 2, 1}, {20, 3, 1}, {0, 0, 0}, {40, 1, 1},
                            {30, 2, 1}, {20, 3, 1}, {0, 0, 0},  {0, 0, 0},  {0, 0, 0}};
  for (int frame = 1; frame <= 11; ++frame) {
    const Phase& p = expected[frame - 1];
    EXPECT_EQ(state_.get(frame, "jump_height"), p.height) << "frame " << frame;
    EXPECT_EQ(state_.get(frame, "jump_phase"), p.phase) << "frame " << frame;
    EXPECT_EQ(state_.get(frame, "jump_active"), p.active) << "frame " << frame;
  }
}

TEST_F(WalkJumpThrowTest, ThrowsTakeTheFreeSlotsWithTheHeightOfTheFrameBefore) {
  // Frame 2 throws from the road at 21, frames 3 and 4 from the air; the
  // shots move 50 a frame from the throw on.
  EXPECT_THAT(shots(2, "shot_x"), ElementsAre(0, 71, 0, 0));
  EXPECT_THAT(shots(3, "shot_x"), ElementsAre(0, 121, 91, 0));
  EXPECT_THAT(shots(4, "shot_x"), ElementsAre(0, 171, 141, 111));
  EXPECT_THAT(shots(4, "shot_y"), ElementsAre(0, 0, 40, 30));
  // Frame 5: every slot taken, no throw and no throw tones.
  EXPECT_THAT(shots(5, "shot_x"), ElementsAre(0, 221, 191, 161));
  for (int frame : {2, 3, 4}) {
    std::vector<ToneLine> throw_tones;
    for (const ToneLine& t : tones_) {
      if (t.frame == frame && throw_tones.size() < 3) throw_tones.push_back(t);
    }
    ASSERT_EQ(throw_tones.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(throw_tones[k].freq, 450 - 31 * k) << "frame " << frame;
      EXPECT_EQ(throw_tones[k].periods, 16) << "frame " << frame;
    }
  }
  EXPECT_EQ(freqs_in(tones_, 5).front(), 149);
  // A slot is freed once its shot has been drawn at 450 or beyond.
  EXPECT_THAT(shots(9, "shot_x"), ElementsAre(0, 421, 391, 361));
  EXPECT_THAT(shots(10, "shot_x"), ElementsAre(0, 0, 441, 411));
  EXPECT_THAT(shots(12, "shot_x"), ElementsAre(0, 0, 0, 0));
}

TEST_F(WalkJumpThrowTest, AThrowAtZeroLaunchesNothingButSounds) {
  EXPECT_THAT(shots(41, "shot_x"), ElementsAre(0, 0, 0, 0));
  const std::vector<int> freqs = freqs_in(tones_, 41);
  ASSERT_GE(freqs.size(), 4u);
  EXPECT_THAT(std::vector<int>(freqs.begin(), freqs.begin() + 4), ElementsAre(450, 419, 388, 68));
}

}  // namespace
}  // namespace velota::testing
