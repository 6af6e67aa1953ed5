// Thousands of frames of random play: what must hold after every frame,
// whatever the keys and the outcomes.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

// The key script is built in full before the run, the check lambda tests the state after each
// frame, and the recorded frames are then compared in pairs to count events.
TEST(LongRun, InvariantsHoldThroughRandomPlay) {
  constexpr int kFrames = 2000;
  GameRun::Setup setup;
  setup.start_time_of_day = 51234.5;
  setup.stop_after = kFrames;
  // A full day of virtual time, so that the frame count and not the clock ends the run.
  setup.time_limit = 24LL * 3600 * 1'000'000'000;
  GameRun run(setup);
  run.press(1, Key::space);  // every game over restarts at once
  // The fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 keys(12345);
  const Key playing[] = {Key::right, Key::left, Key::up, Key::left_alt};
  bool down[4] = {};
  for (int f = 1; f <= kFrames; ++f) {
    for (int k = 0; k < 4; ++k) {
      // Each key changes state in about one frame of four, so a hold lasts four frames on average.
      if (keys() % 4 != 0) continue;
      down[k] = !down[k];
      if (down[k]) {
        run.press(f, playing[k]);
      } else {
        run.release(f, playing[k]);
      }
    }
  }
  // The sets are searched for exactly equal floats, with no tolerance for rounding.
  const std::set<float> speed_ups{0.0f, 0.05f, 0.1f, 0.15f, 0.18f};
  const std::set<float> scenes{0.0f, 0.05f, 0.1f, 0.15f};
  int game_overs = 0, burnt = 0, hazards_jumped = 0;
  // A failed ASSERT leaves only this lambda; the run goes on and later frames are still checked.
  run.check = [&](int frame, const GameState& s) {
    SCOPED_TRACE(frame);
    ASSERT_GE(s.player_x, 1);
    ASSERT_LE(s.player_x, 380);
    ASSERT_TRUE(s.jump_height == 0 || s.jump_height == 20 || s.jump_height == 30 ||
                s.jump_height == 40);
    ASSERT_EQ(s.jump_active == 1, s.jump_height != 0);
    ASSERT_GE(s.player_zone, 1);
    ASSERT_LE(s.player_zone, 5);
    ASSERT_GE(s.hazard_cooldown, 0);
    ASSERT_LE(s.hazard_cooldown, 4);
    ASSERT_GE(s.lives, 0);
    ASSERT_LE(s.lives, 10);
    ASSERT_TRUE(s.energy >= 25 && s.energy <= 150 && s.energy % 25 == 0) << s.energy;
    ASSERT_EQ(std::fmod(s.score, 5.0f), 0.0f);
    ASSERT_EQ(speed_ups.count(s.speed_up), 1u);
    ASSERT_EQ(scenes.count(s.scene_speed_up), 1u);
    ASSERT_NE(s.tile_state[8], 3);
    for (int t = 1; t <= 8; ++t) ASSERT_LE(s.tile_state[static_cast<std::size_t>(t)], 3);
    for (int k = 1; k <= 3; ++k) {
      ASSERT_GE(s.shot_x[static_cast<std::size_t>(k)], 0);
      ASSERT_LT(s.shot_x[static_cast<std::size_t>(k)], 450);
    }
    if (s.taxi_active == 1) {
      ASSERT_LE(s.taxi_x, 450);
      ASSERT_GT(s.taxi_x, s.player_x + 100);
    }
  };
  run.run();
  // Fatal, because at() throws for a frame that was never recorded.
  ASSERT_EQ(run.frames_run(), kFrames);
  for (int f = 2; f <= kFrames; ++f) {
    const FrameRecord& before = run.at(f - 1);
    const FrameRecord& r = run.at(f);
    if (r.lives == 10 && before.lives <= 0) ++game_overs;
    // A restart clears the taxi too, but takes lives from 0 to 10, so equal lives rule it out.
    if (before.taxi_active == 1 && r.taxi_active == 0 && r.lives == before.lives) ++burnt;
    if (r.score == before.score + 5.0f) ++hazards_jumped;
  }
  // The random play reaches all parts of the game.
  EXPECT_GT(burnt, 10);
  EXPECT_GT(hazards_jumped, 10);
  EXPECT_GE(game_overs, 1);
}

}  // namespace
}  // namespace velota::testing
