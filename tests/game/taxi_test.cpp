// The taxi: arrival, drive, and the crash when it reaches the player.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

using ::testing::ElementsAreArray;

struct CrashCase {
  const char* name;
  std::int16_t player_x;
  int up_frame;     // 0: no jump
  int crash_frame;  // the taxi arrives before frame 3
};

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, TaxiReachesThePlayer) {
  const CrashCase& c = GetParam();
  GameRun run(quiet(c.crash_frame + 1));
  run.keep_pages();
  if (c.up_frame != 0) run.hold(c.up_frame, c.up_frame, Key::up);
  run.prepare = [&](int frame, GameState& s) {
    if (frame != 3) return;
    s.player_x = c.player_x;
    s.taxi_active = 1;
    s.taxi_x = 500;
    s.shot_x[2] = 41;  // a shot from the air in flight goes on after the crash
    s.shot_y[2] = 40;
    s.tile_state[5] = 3;
  };
  run.run();
  // Drawn at 500, 450, ... and moved on before the frame ends.
  for (int f = 3; f < c.crash_frame; ++f) {
    EXPECT_EQ(run.at(f).taxi_active, 1);
    EXPECT_EQ(run.at(f).taxi_x, 500 - 50 * (f - 2));
    EXPECT_EQ(run.at(f).lives, 10);
    EXPECT_EQ(run.shown_after(f, 500 - 50 * (f - 3) + 50, 215), 14) << "frame " << f;
  }
  const FrameRecord& r = run.at(c.crash_frame);
  EXPECT_EQ(r.taxi_active, 0);
  EXPECT_EQ(r.lives, 9);
  EXPECT_EQ(r.energy, 150);
  EXPECT_EQ(r.player_x, 1);
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(r.tile_state[static_cast<std::size_t>(t)], 1);
  EXPECT_EQ(r.shot_x[2], 41 + 50 * (c.crash_frame - 2));
  std::vector<int> tones = run.tones_of(c.crash_frame);
  ASSERT_EQ(tones.size(), 15u);
  tones.erase(tones.begin());  // the footstep
  EXPECT_THAT(tones, ElementsAreArray(falling_tones(500, 30, 100)));
  EXPECT_THAT(run.periods_of(c.crash_frame),
              ElementsAreArray(
                  std::vector<int>{6, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13}));
  // The next frame draws the player at 1 on a road without hazards.
  EXPECT_EQ(run.at(c.crash_frame + 1).player_x, 1);
}

INSTANTIATE_TEST_SUITE_P(Taxi, Crash,
                         ::testing::Values(
                             // Drawn at 500 down to 150; moved to 100 it has reached 1 + 100.
                             CrashCase{"player_at_the_left", 1, 0, 10},
                             // 380 + 100 >= 450: reached in the frame it arrives.
                             CrashCase{"player_at_the_right", 380, 0, 3},
                             // 241 + 100 >= 300 after the frame drawing it at 350.
                             CrashCase{"player_in_the_middle", 241, 0, 6},
                             // Jumping does not help.
                             CrashCase{"player_in_the_air", 1, 9, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last life lost to a taxi: the next frame shows 0 lives and restarts.
TEST(Taxi, CrashOnTheLastLifeEndsTheGameInTheNextFrame) {
  GameRun run(quiet(5));
  run.hold(1, 5, Key::space);
  run.prepare = [](int frame, GameState& s) {
    if (frame == 3) {
      s.lives = 1;
      s.player_x = 380;
      s.taxi_active = 1;
      s.taxi_x = 500;
    }
  };
  run.run();
  EXPECT_EQ(run.at(3).lives, 0);
  EXPECT_EQ(run.at(4).lives, 10);
}

// New taxis come only while none is on the road, from the outcomes 5, 6, 14.
TEST(Taxi, ArrivesOnItsOutcomesOnly) {
  const double start = 40000.0;
  const std::vector<int> outcomes = random_outcomes(start, 60);
  GameRun::Setup setup;
  setup.start_time_of_day = start;
  setup.no_hazards = true;
  setup.stop_after = 60;
  GameRun run(setup);
  run.hold(1, 60, Key::space);
  run.run();
  int arrivals = 0;
  for (int f = 1; f <= 60; ++f) {
    const bool was_on_road = f > 1 && run.at(f - 1).taxi_active == 1;
    const int o = outcomes[static_cast<std::size_t>(f - 1)];
    const bool arrives = !was_on_road && (o == 5 || o == 6 || o == 14);
    if (arrives) {
      ++arrivals;
      EXPECT_EQ(run.at(f).taxi_x, 450) << "frame " << f;
    } else if (!was_on_road) {
      EXPECT_EQ(run.at(f).taxi_active, 0) << "frame " << f;
    }
  }
  EXPECT_GT(arrivals, 2);
}

}  // namespace
}  // namespace velota::testing
