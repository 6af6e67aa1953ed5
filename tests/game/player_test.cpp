// The player: walking and the clamp, the pacing by position, the footstep
// tone, the picture drawn, the jump and the pause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Test pictures: spri is attribute 7, spri2 attribute 8.
constexpr int kSpri = 7, kSpri2 = 8;

TEST(Player, WalksRightToTheBoundAndBackWithThePacingKeptAt200And300) {
  GameRun run(quiet(42));
  run.keep_pages();
  run.hold(2, 21, Key::right);  // frame 1 stands: the clamp puts 0 on 1
  run.hold(22, 41, Key::left);
  run.run();
  ASSERT_EQ(run.frames_run(), 42);

  std::vector<int> expected{1};
  for (int x = 21; x <= 361; x += 20) expected.push_back(x);
  expected.insert(expected.end(), {380, 380});
  for (int x = 360; x >= 20; x -= 20) expected.push_back(x);
  expected.insert(expected.end(), {1, 1, 1});
  std::vector<int> seen;
  for (int f = 1; f <= 42; ++f) seen.push_back(run.at(f).player_x);
  EXPECT_THAT(seen, ElementsAreArray(expected));

  // The pass before frame f chooses base_delay from the position after f - 1.
  EXPECT_EQ(run.at(1).base_delay, 0.25f);
  for (int f = 2; f <= 42; ++f) {
    const int x = run.at(f - 1).player_x;
    const float before = run.at(f - 1).base_delay;
    const float want = x < 200    ? 0.25f
                       : x == 200 ? before
                       : x < 300  ? 0.15f
                       : x == 300 ? before
                                  : 0.1f;
    EXPECT_EQ(run.at(f).base_delay, want) << "frame " << f << " after x " << x;
  }
  // The walk back stands on 300 and 200, where the values of 320 and 220 stay.
  const auto frame_after = [&](int x) {
    for (int f = 22; f <= 42; ++f) {
      if (run.at(f).player_x == x) return f + 1;
    }
    return 0;
  };
  EXPECT_EQ(run.at(frame_after(300)).base_delay, 0.1f);
  EXPECT_EQ(run.at(frame_after(200)).base_delay, 0.15f);

  // Footstep: player_x before the clamp + 68, 0.2 ticks = 6 periods.
  EXPECT_THAT(run.tones_of(1), ElementsAre(68));
  EXPECT_THAT(run.tones_of(20), ElementsAre(381 + 68));
  EXPECT_THAT(run.tones_of(21), ElementsAre(400 + 68));
  EXPECT_THAT(run.tones_of(40), ElementsAre(0 + 68));
  EXPECT_THAT(run.tones_of(41), ElementsAre(-19 + 68));
  EXPECT_THAT(run.tones_of(42), ElementsAre(1 + 68));
  for (const ToneRecord& t : run.tones()) EXPECT_EQ(t.periods, 6);

  // spri2 when the frame ends right of where it began (frame 1 too: the clamp
  // lifts 0 to 1); pushed back at 380, spri.
  for (int f = 1; f <= 42; ++f) {
    const FrameRecord& r = run.at(f);
    const bool moved_right = (f > 1 ? run.at(f - 1).player_x : 0) < r.player_x;
    EXPECT_EQ(run.shown_after(f, r.player_x + 1 + 20, 172 + 30), moved_right ? kSpri2 : kSpri)
        << "frame " << f;
  }
}

TEST(Player, LeftAndRightTogetherStandStill) {
  GameRun run(quiet(6));
  run.keep_pages();
  run.hold(2, 6, Key::right);
  run.hold(4, 6, Key::left);
  run.run();
  EXPECT_EQ(run.at(3).player_x, 41);
  EXPECT_EQ(run.at(6).player_x, 41);
  EXPECT_EQ(run.shown_after(6, 41 + 1 + 20, 172 + 30), kSpri);
}

struct JumpCase {
  const char* name;
  int up_from, up_to;                // frames Up is held
  std::vector<int> heights, active;  // after frames 3, 4, ...
};

class Jump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(Jump, HeightsByPhase) {
  const JumpCase& c = GetParam();
  const int last = 2 + static_cast<int>(c.heights.size());
  GameRun run(quiet(last));
  run.keep_pages();
  run.hold(c.up_from, c.up_to, Key::up);
  run.run();
  for (int f = 3; f <= last; ++f) {
    const FrameRecord& r = run.at(f);
    EXPECT_EQ(r.jump_height, c.heights[static_cast<std::size_t>(f - 3)]) << "frame " << f;
    EXPECT_EQ(r.jump_active, c.active[static_cast<std::size_t>(f - 3)]) << "frame " << f;
    // Drawn this frame's height above the road.
    EXPECT_EQ(run.shown_after(f, 1 + 1 + 20, 172 - r.jump_height + 2), kSpri) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Player, Jump,
    ::testing::Values(JumpCase{"one_tap", 3, 3, {40, 30, 20, 0, 0}, {1, 1, 1, 0, 0}},
                      // Up held through the jump does nothing until it is over,
                      // then starts the next one after one frame on the road.
                      JumpCase{"held",
                               3,
                               12,
                               {40, 30, 20, 0, 40, 30, 20, 0, 40, 30, 20},
                               {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PauseCase {
  const char* name;
  std::optional<double> release_after, press_again_after;  // seconds after the frame began
  double lasts_at_least, lasts_at_most;
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

// P starts a fixed count of about half a second, then play waits until P is
// down again; a P still held when the count ends resumes at once.
TEST_P(Pause, WaitsForPAgainAfterTheCount) {
  const PauseCase& c = GetParam();
  GameRun run(quiet(5));
  run.press(3, Key::p);
  Nanoseconds frame3_start = 0;
  run.prepare = [&](int frame, GameState&) {
    if (frame != 3) return;
    frame3_start = run.machine().now();
    const auto at = [&](double s) { return frame3_start + static_cast<Nanoseconds>(s * 1e9); };
    if (c.release_after) run.machine().send_at(at(*c.release_after), Key::p, false);
    if (c.press_again_after) {
      run.machine().send_at(at(*c.press_again_after), Key::p, true);
      run.machine().send_at(at(*c.press_again_after + 0.1), Key::p, false);
    }
  };
  run.run();
  ASSERT_EQ(run.frames_run(), 5);
  const double lasted = static_cast<double>(run.at(3).ended - run.at(3).started) / 1e9;
  EXPECT_GE(lasted, c.lasts_at_least);
  EXPECT_LE(lasted, c.lasts_at_most);
  // The frame goes on after the pause as any other.
  EXPECT_THAT(run.tones_of(3), ElementsAre(69));
}

INSTANTIATE_TEST_SUITE_P(Player, Pause,
                         ::testing::Values(PauseCase{"held_through_the_count", {}, {}, 0.5, 0.6},
                                           PauseCase{"tapped", 0.1, 3.0, 3.0, 3.1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tap that comes and goes during the count is never seen: play stays
// paused (the simulated machine gives up on a key that never comes).
TEST(Player, PauseIgnoresATapDuringTheCount) {
  GameRun run(quiet(5));
  run.press(3, Key::p);
  run.prepare = [&](int frame, GameState&) {
    if (frame != 3) return;
    const Nanoseconds now = run.machine().now();
    run.machine().send_at(now + 100'000'000, Key::p, false);
    run.machine().send_at(now + 300'000'000, Key::p, true);
    run.machine().send_at(now + 400'000'000, Key::p, false);
  };
  ASSERT_EQ(run.run(), Ending{EndReason::gave_up}) << "the pause ended";
  ASSERT_TRUE(run.machine().gave_up());
  EXPECT_EQ(run.machine().gave_up()->why, WaitFor::key);
  EXPECT_EQ(run.machine().gave_up()->key, 25);
  EXPECT_EQ(run.frames_run(), 2);
}

}  // namespace
}  // namespace velota::testing
