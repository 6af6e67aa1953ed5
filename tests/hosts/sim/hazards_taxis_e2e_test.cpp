// Through velota-sim: a hazard jumped and one hit, a taxi burnt and one
// that reaches the player, at a start time whose outcomes bring them early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

// Number of frames each plan covers. The limits in shows_every_event keep the last frame run at 80
// or below, so plan_.frames, which holds entries 0 to 90, has an entry for every frame the tests
// compare.
constexpr int kPlanned = 90;

// Jump every hazard but the second; burn every taxi but the second.
DefenceChoices choices() {
  DefenceChoices c;
  c.frames = kPlanned;
  // Hazards and taxis are numbered from 0 in order of arrival, so refusing index 1 lets the second
  // of each through.
  c.jump = [](int k) { return k != 1; };
  c.burn = [](int k) { return k != 1; };
  return c;
}

bool shows_every_event(const DefencePlan& plan) {
  // The checks below index entries 0 and 1 of both lists, so shorter plans are rejected first.
  if (plan.hazards.size() < 2 || plan.taxis.size() < 2) return false;
  const auto& h = plan.hazards;
  const auto& t = plan.taxis;
  // A hazard that has not passed yet also has jumped false, so the bound on passes is what proves
  // the second one was really met. A removed hazard was cleared before reaching the player and
  // shows nothing.
  return !h[0].removed && h[0].jumped && !h[1].removed && !h[1].jumped && h[1].passes < 70 &&
         t[0].burns != 0 && t[1].crashes != 0 && t[1].crashes < 80;
}

// The frequencies and lengths of a frame's tones hold this run of tones, in a row.
::testing::AssertionResult sounds(const std::vector<ToneLine>& tones, int frame,
                                  const std::vector<int>& freqs, int periods) {
  // Stops carry freq 0 and are left out, so a stop logged between two tones does not break the
  // run.
  std::vector<ToneLine> in_frame;
  for (const ToneLine& t : tones) {
    if (t.frame == frame && t.freq != 0) in_frame.push_back(t);
  }
  // The run may start anywhere, since other events can sound in the same frame. Adding to start,
  // rather than subtracting sizes, avoids unsigned wrap-around when the frame has fewer tones than
  // freqs.
  for (std::size_t start = 0; start + freqs.size() <= in_frame.size(); ++start) {
    bool all = true;
    for (std::size_t k = 0; k < freqs.size() && all; ++k) {
      all = in_frame[start + k].freq == freqs[k] && in_frame[start + k].periods == periods;
    }
    if (all) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "frame " << frame << " lacks the tones";
}

// Includes down_to only when a step lands on it, and needs a positive step to end. For example,
// (400, 20, 250) gives 400, 380 and so on to 260, eight tones, because 240 is below the limit.
std::vector<int> descending(int from, int step, int down_to) {
  std::vector<int> out;
  for (int f = from; f >= down_to; f -= step) out.push_back(f);
  return out;
}

class HazardsTaxisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_time_ = find_start_time(kPlanned + 1, [](const std::vector<int>& outcomes) {
      return shows_every_event(plan_defence(outcomes, choices()));
    });
    plan_ = plan_defence(random_outcomes(start_time_, kPlanned + 1), choices());
    // The first hazard and first taxi are over before the second ones finish, so one frame past
    // the later of these two covers all four events.
    last_ = std::max(plan_.hazards[1].passes, plan_.taxis[1].crashes) + 1;
    // The start time is written with 17 significant digits, enough for a double to be read back
    // unchanged; a slightly different time could seed other outcomes than those planned.
    result_ = workspace_.run(plan_.script(), {"--start-time", seconds_text(start_time_), "--frames",
                                              std::to_string(last_)});
    state_ = workspace_.state();
    tones_ = workspace_.tones();
    // A fatal failure here skips the test body, which relies on the log having all last_ frames.
    ASSERT_EQ(result_.exit_code, 0) << result_.err;
    ASSERT_EQ(state_.frames.size(), static_cast<std::size_t>(last_));
  }

  double start_time_ = 0;
  DefencePlan plan_;
  int last_ = 0;
  SimWorkspace workspace_;
  SimRun result_;
  StateLog state_;
  std::vector<ToneLine> tones_;
};

TEST_F(HazardsTaxisTest, JumpsHitsBurnsAndCrashAsForeseen) {
  // Score, lives and energy of every frame are those the plan foresaw.
  for (int n = 1; n <= last_; ++n) {
    const DefencePlan::Frame& f = plan_.frames[static_cast<std::size_t>(n)];
    // Exact comparison works because scores are small multiples of 5 and the log keeps the
    // number's text.
    EXPECT_EQ(state_.real(n, "score"), f.score) << "frame " << n;
    EXPECT_EQ(state_.get(n, "lives"), f.lives) << "frame " << n;
    EXPECT_EQ(state_.get(n, "energy"), f.energy) << "frame " << n;
  }

  {
    SCOPED_TRACE("a hazard jumped");
    const int n = plan_.hazards[0].passes;
    EXPECT_EQ(state_.at(n).at("tile_state").items[1], 3);
    EXPECT_EQ(state_.get(n, "jump_active"), 1);
    EXPECT_EQ(state_.get(n, "player_zone"), 1);
    EXPECT_EQ(state_.real(n, "score") - state_.real(n - 1, "score"), 5.0f);
    EXPECT_FALSE(sounds(tones_, n, {200, 185, 170, 155}, 10));
  }
  {
    SCOPED_TRACE("a hazard hit");
    const int n = plan_.hazards[1].passes;
    EXPECT_EQ(state_.at(n).at("tile_state").items[1], 3);
    EXPECT_EQ(state_.get(n, "jump_active"), 0);
    const long long before = state_.get(n - 1, "energy");
    // A hit costs 25, and a result of 1 or less costs a life and refills to 150: 27 becomes 2, but
    // 26 would become 1 and so reads 150.
    EXPECT_EQ(state_.get(n, "energy"), before > 26 ? before - 25 : 150);
    EXPECT_TRUE(sounds(tones_, n, {200, 185, 170, 155}, 10));
  }
  {
    SCOPED_TRACE("a taxi burnt");
    const DefencePlan::Taxi& t = plan_.taxis[0];
    // Thrown in the arrival frame, the shot meets the taxi three frames later (151 + 150 = 301
    // against 450 - 150 = 300), so taxi_x would read 450, 400, 350 before the burn.
    for (int n = t.arrives; n < t.burns; ++n) {
      EXPECT_EQ(state_.get(n, "taxi_active"), 1) << "frame " << n;
      EXPECT_EQ(state_.get(n, "taxi_x"), 450 - 50 * (n - t.arrives)) << "frame " << n;
    }
    EXPECT_EQ(state_.at(t.thrown_at).at("shot_x").items[1], 51);
    EXPECT_EQ(state_.at(t.thrown_at).at("shot_y").items[1], 0);
    EXPECT_TRUE(sounds(tones_, t.thrown_at, {450, 419, 388}, 16));
    EXPECT_EQ(state_.get(t.burns, "taxi_active"), 0);
    EXPECT_EQ(state_.at(t.burns).at("shot_x").items[1], 0);  // used up
    EXPECT_TRUE(sounds(tones_, t.burns, descending(400, 20, 250), 6));
  }
  {
    SCOPED_TRACE("a taxi crash");
    const DefencePlan::Taxi& t = plan_.taxis[1];
    EXPECT_EQ(t.crashes, t.arrives + 7);
    // Six frames after arrival the taxi is at 450 - 300 = 150; the next step brings the crash.
    EXPECT_EQ(state_.get(t.crashes - 1, "taxi_x"), 150);
    EXPECT_EQ(state_.get(t.crashes, "taxi_active"), 0);
    EXPECT_EQ(state_.get(t.crashes, "lives"), state_.get(t.crashes - 1, "lives") - 1);
    EXPECT_EQ(state_.get(t.crashes, "energy"), 150);
    EXPECT_EQ(state_.get(t.crashes, "player_x"), 1);
    const std::vector<long long>& tiles = state_.at(t.crashes).at("tile_state").items;
    // The crash clears the hazards still on the road, so every entry after the first must read 1.
    EXPECT_TRUE(std::all_of(tiles.begin() + 1, tiles.end(), [](long long s) { return s == 1; }));
    EXPECT_TRUE(sounds(tones_, t.crashes, descending(500, 30, 100), 13));
  }
}

}  // namespace
}  // namespace velota::testing
