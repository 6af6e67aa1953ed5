// Game over: the story text, the wait for Space, the restart inside the same
// frame, and what carries over into the new game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

// Whether any pixel of the rectangle has attribute 15 (text; the test
// pictures never use it).
bool has_text(const std::vector<std::uint8_t>& page, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (page[static_cast<std::size_t>(y * 640 + x)] == 15) return true;
    }
  }
  return false;
}

struct GameOverCase {
  const char* name;
  std::int16_t lives;
};

class GameOver : public ::testing::TestWithParam<GameOverCase> {};

TEST_P(GameOver, RestartsInTheSameFrame) {
  GameRun::Setup setup;
  setup.stop_after = 6;
  GameRun run(setup);
  run.keep_pages();
  run.press(1, Key::space);  // held: the text ends at once
  run.hold(5, 5, Key::up);
  bool message_shown = false;
  run.on_show = [&](const ShownPicture& p) {
    // Rows 10 to 13 and 19 of the text, columns 14 to 45.
    if (p.width == 640 && has_text(p.pixels, 104, 126, 360, 181)) message_shown = true;
  };
  run.prepare = [&](int frame, GameState& s) {
    if (frame != 5) return;
    s.lives = GetParam().lives;
    s.score = 1005.0f;
    s.speed_up = 0.1f;
    s.scene_speed_up = 0.1f;
    s.player_x = 241;
    s.taxi_active = 1;
    s.taxi_x = 500;
    s.shot_x[3] = 101;
    s.hazard_cooldown = 3;
    s.energy = 75;
    s.molm2[700] = 1234;
  };
  run.check = [](int frame, const GameState& s) {
    // The reload fills only the first 601 words of molm2.
    if (frame == 5) {
      EXPECT_EQ(s.molm2[700], 1234);
    }
  };
  run.run();
  EXPECT_TRUE(message_shown);
  const FrameRecord& r = run.at(5);
  EXPECT_EQ(r.lives, 10);
  EXPECT_EQ(r.energy, 150);
  EXPECT_EQ(r.player_x, 1);
  EXPECT_EQ(r.taxi_active, 0);
  EXPECT_EQ(r.score, 0.0f);
  EXPECT_EQ(r.speed_up, 0.0f);
  EXPECT_EQ(r.scene_speed_up, 0.0f);
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(r.tile_state[static_cast<std::size_t>(t)], 1);
  EXPECT_EQ(r.tile_state[0], 2);  // as the shift of this frame left it
  // Kept: the projectiles, the jump, the taxi's position, the cool-down.
  EXPECT_EQ(r.shot_x[3], 151);
  EXPECT_EQ(r.jump_height, 40);
  EXPECT_EQ(r.jump_active, 1);
  EXPECT_EQ(r.taxi_x, 450);
  EXPECT_EQ(r.hazard_cooldown, 4);

  // The frame shows scene 1 with score and level but neither the energy bar
  // nor the lives, which went with the cleared page; the next frame has them.
  EXPECT_EQ(run.shown_after(5, 10, 10), 3);
  EXPECT_EQ(run.shown_after(5, 50, 310), 0);
  EXPECT_EQ(run.shown_after(6, 50, 310), 9);
  const std::vector<std::uint8_t>& page5 = run.shown_page(5);
  const std::vector<std::uint8_t>& page6 = run.shown_page(6);
  EXPECT_TRUE(has_text(page5, 472, 294, 639, 307));   // score, row 22
  EXPECT_TRUE(has_text(page5, 472, 0, 639, 13));      // level, row 1
  EXPECT_FALSE(has_text(page5, 472, 308, 639, 321));  // lives, row 23
  EXPECT_TRUE(has_text(page6, 472, 308, 639, 321));
  EXPECT_FALSE(has_text(page5, 0, 126, 639, 265));  // the message is gone from page 1
}

INSTANTIATE_TEST_SUITE_P(GameOver, GameOver,
                         ::testing::Values(GameOverCase{"no_lives", 0},
                                           GameOverCase{"below_zero", -2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text waits for Space alone; Escape does nothing there.
TEST(GameOver, WaitsForSpaceOnly) {
  GameRun run;
  run.press(3, Key::escape);
  run.prepare = [](int frame, GameState& s) {
    if (frame == 3) s.lives = 0;
  };
  ASSERT_EQ(run.run(), Ending{EndReason::gave_up}) << "the game-over text did not wait";
  ASSERT_TRUE(run.machine().gave_up());
  EXPECT_EQ(run.machine().gave_up()->why, WaitFor::key);
  EXPECT_EQ(run.machine().gave_up()->key, 57);
  EXPECT_EQ(run.frames_run(), 2);
}

// The last life lost leaves 0 lives for one frame; the next frame's status
// display finds them and restarts.
TEST(GameOver, TheLastLifeLostShowsInTheNextFrame) {
  GameRun::Setup setup;
  setup.start_time_of_day = start_time_avoiding(kTaxiOutcomes, 6);
  setup.no_hazards = true;
  setup.stop_after = 6;
  GameRun run(setup);
  run.press(1, Key::space);
  run.prepare = [](int frame, GameState& s) {
    if (frame == 3) {
      s.lives = 1;
      s.energy = 25;
      s.tile_state[2] = 3;
    }
  };
  run.run();
  EXPECT_EQ(run.at(3).lives, 0);
  EXPECT_EQ(run.at(3).energy, 150);
  EXPECT_EQ(run.at(4).lives, 10);
}

}  // namespace
}  // namespace velota::testing
