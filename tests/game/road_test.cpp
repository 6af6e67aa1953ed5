// Road tiles and hazards: the shift, the pictures, hits and jump bonuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

using ::testing::ElementsAre;

// Test pictures: roa2 (state 1) attribute 7, roa (state 2) 8, road (hazard) 4.
constexpr int kRoa2 = 7, kRoa = 8, kRoad = 4;

std::array<std::int16_t, 9> tiles(std::initializer_list<std::int16_t> states) {
  std::array<std::int16_t, 9> out{};
  std::copy(states.begin(), states.end(), out.begin());
  return out;
}

int tile_drawn(const GameRun& run, int frame, int tile) {
  return run.shown_after(frame, 80 * tile - 80 + 40, 250 + 90);
}

TEST(Road, TilesAlternateAndAHazardMovesOneTileLeftPerFrame) {
  GameRun run(quiet(12));
  run.keep_pages();
  run.prepare = [](int frame, GameState& s) {
    if (frame == 4) {  // after frame 3 every element is 2
      s.tile_state[7] = 3;
      s.tile_state[8] = 1;
    }
  };
  run.run();
  EXPECT_EQ(run.at(1).tile_state, tiles({2, 2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(run.at(2).tile_state, tiles({1, 1, 1, 1, 1, 1, 1, 1, 1}));
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(tile_drawn(run, 1, t), kRoa2);
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(tile_drawn(run, 2, t), kRoa);

  EXPECT_EQ(run.at(4).tile_state, tiles({1, 1, 1, 1, 1, 1, 3, 2, 2}));
  for (int t = 1; t <= 6; ++t) EXPECT_EQ(tile_drawn(run, 4, t), kRoa);
  EXPECT_EQ(tile_drawn(run, 4, 7), kRoad);
  EXPECT_EQ(tile_drawn(run, 4, 8), kRoa2);

  EXPECT_EQ(run.at(5).tile_state, tiles({2, 2, 2, 2, 2, 3, 2, 1, 1}));
  for (int t = 1; t <= 5; ++t) EXPECT_EQ(tile_drawn(run, 5, t), kRoa2);
  EXPECT_EQ(tile_drawn(run, 5, 6), kRoad);
  EXPECT_EQ(tile_drawn(run, 5, 7), kRoa2);  // the tile right of a hazard
  EXPECT_EQ(tile_drawn(run, 5, 8), kRoa);

  // Drawn on tile 1 in frame 10, in element 0 after it, and then gone for good.
  EXPECT_EQ(tile_drawn(run, 10, 1), kRoad);
  EXPECT_EQ(run.at(10).tile_state[0], 3);
  for (int f = 11; f <= 12; ++f) {
    for (std::int16_t state : run.at(f).tile_state) EXPECT_NE(state, 3) << "frame " << f;
  }
  // The player stands in zone 1 (x 1): the hazard in element 1 after frame 9 hits.
  EXPECT_EQ(run.at(8).energy, 150);
  EXPECT_EQ(run.at(9).energy, 125);
  EXPECT_EQ(run.at(10).energy, 125);
}

TEST(Road, AllTilesEmptyDrawNothingAndStayEmpty) {
  GameRun run(quiet(4));
  run.prepare = [](int frame, GameState& s) {
    if (frame == 2) s.tile_state.fill(0);
  };
  run.run();
  EXPECT_EQ(run.at(2).tile_state, tiles({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(run.at(4).tile_state, tiles({0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

struct ZoneCase {
  std::int16_t player_x;
  int zone;
};

class Zone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(Zone, FromThePosition) {
  GameRun run(quiet(3));
  run.prepare = [&](int frame, GameState& s) {
    if (frame == 3) s.player_x = GetParam().player_x;
  };
  run.run();
  EXPECT_EQ(run.at(3).player_zone, GetParam().zone);
}

INSTANTIATE_TEST_SUITE_P(Road, Zone,
                         ::testing::Values(ZoneCase{1, 1}, ZoneCase{80, 1}, ZoneCase{81, 2},
                                           ZoneCase{160, 2}, ZoneCase{161, 3}, ZoneCase{240, 3},
                                           ZoneCase{241, 4}, ZoneCase{320, 4}, ZoneCase{321, 5},
                                           ZoneCase{380, 5}));

struct HazardCase {
  const char* name;
  int up_frame;         // 0: no jump
  std::int16_t energy;  // before the frame
  std::int16_t energy_after, lives_after;
  float score_after;
  bool hit_tones;
};

class Hazard : public ::testing::TestWithParam<HazardCase> {};

// A hazard comes into the player's zone in frame 6 (the player stands at 1).
TEST_P(Hazard, HitOnTheRoadBonusInTheAir) {
  const HazardCase& c = GetParam();
  GameRun run(quiet(6));
  if (c.up_frame != 0) run.hold(c.up_frame, c.up_frame, Key::up);
  run.prepare = [&](int frame, GameState& s) {
    if (frame != 6) return;
    s.tile_state[2] = 3;  // drawn on tile 2, then shifted into element 1
    s.energy = c.energy;
  };
  run.run();
  const FrameRecord& r = run.at(6);
  EXPECT_EQ(r.tile_state[1], 3);
  EXPECT_EQ(r.energy, c.energy_after);
  EXPECT_EQ(r.lives, c.lives_after);
  EXPECT_EQ(r.score, c.score_after);
  if (c.hit_tones) {
    EXPECT_THAT(run.tones_of(6), ElementsAre(69, 200, 185, 170, 155));
    for (const ToneRecord& t : run.tones()) {
      if (t.frame == 6 && t.frequency != 69) {
        EXPECT_EQ(t.periods, 10);
      }
    }
  } else {
    EXPECT_THAT(run.tones_of(6), ElementsAre(69));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Road, Hazard,
    ::testing::Values(HazardCase{"standing", 0, 150, 125, 10, 0.0f, true},
                      HazardCase{"first_frame_in_the_air", 6, 150, 150, 10, 5.0f, false},
                      HazardCase{"third_frame_in_the_air", 4, 150, 150, 10, 5.0f, false},
                      // The fourth frame of a jump is on the road again.
                      HazardCase{"fourth_frame_of_a_jump", 3, 150, 125, 10, 0.0f, true},
                      HazardCase{"last_energy", 0, 25, 150, 9, 0.0f, true},
                      HazardCase{"energy_above_a_life", 0, 50, 25, 10, 0.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Six hits from full energy cost one life.
TEST(Road, SixthHitCostsALife) {
  GameRun run(quiet(12));
  run.prepare = [](int frame, GameState& s) {
    if (frame >= 2 && frame % 2 == 0) s.tile_state[2] = 3;
  };
  run.run();
  std::vector<int> energy, lives;
  for (int f = 2; f <= 12; f += 2) {
    energy.push_back(run.at(f).energy);
    lives.push_back(run.at(f).lives);
  }
  EXPECT_THAT(energy, ElementsAre(125, 100, 75, 50, 25, 150));
  EXPECT_THAT(lives, ElementsAre(10, 10, 10, 10, 10, 9));
}

// Standing on the road lets the random outcomes bring hazards; they come at
// least four frames apart.
TEST(Road, NewHazardsComeAtLeastFourFramesApart) {
  GameRun::Setup setup;
  setup.stop_after = 400;
  GameRun run(setup);
  run.hold(1, 400, Key::space);  // a game over restarts at once
  run.hold(1, 400, Key::up);     // in the air most of the time
  run.run();
  int last_placed = -100, placed = 0;
  for (int f = 1; f <= run.frames_run(); ++f) {
    const FrameRecord& r = run.at(f);
    if (r.tile_state[7] == 3) {  // placed in this frame, not yet shifted
      EXPECT_GE(f - last_placed, 4) << "frame " << f;
      EXPECT_EQ(r.hazard_cooldown, 1);
      EXPECT_EQ(r.tile_state[8], 1);
      last_placed = f;
      ++placed;
    }
    EXPECT_NE(r.tile_state[8], 3);
  }
  // About 3 in 17 of the frames that allow one.
  EXPECT_GT(placed, 20);
}

}  // namespace
}  // namespace velota::testing
