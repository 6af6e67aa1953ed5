// Levels and scenes: the speed-up by score with its exact thresholds, the
// chain of scenes with their palettes, and what a restart keeps of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

using Palette = std::array<ColourValue, 16>;

// The palette in force, attribute by attribute.
constexpr Palette kScene1{0, 1, 7, 3, 4, 8, 8, 7, 56, 4, 58, 6, 1, 61, 9, 63};
constexpr Palette kScene2{0, 30, 7, 38, 4, 8, 8, 7, 56, 4, 58, 6, 1, 61, 9, 63};
constexpr Palette kScene3{0, 30, 7, 38, 8, 7, 24, 7, 56, 4, 58, 6, 1, 61, 9, 63};
constexpr Palette kScene4{0, 32, 7, 38, 8, 7, 24, 7, 56, 4, 58, 6, 1, 61, 9, 63};
constexpr Palette kRestartFromScene4{0, 32, 7, 38, 8, 8, 8, 7, 56, 4, 58, 6, 1, 61, 9, 63};
constexpr Palette kScene2AfterRestart{0, 30, 7, 38, 8, 8, 8, 7, 56, 4, 58, 6, 1, 61, 9, 63};

// Test backgrounds: acropo attribute 3, egypt 5, YORK 6, tropic 10.
struct SceneStep {
  int frame;    // the frame after the change
  float score;  // set before the frame before it; < 0: lives = 0 instead
  float speed_up, scene_speed_up;
  const Palette* palette;
  int background, road;
};

TEST(Scenes, TheChainOfScenesAndTheRestart) {
  const std::vector<SceneStep> steps{
      {1, 0.0f, 0.0f, 0.0f, &kScene1, 3, 1},
      {3, 405.0f, 0.05f, 0.05f, &kScene2, 5, 1},
      {5, 1005.0f, 0.1f, 0.1f, &kScene3, 6, 1},
      {7, 1605.0f, 0.15f, 0.15f, &kScene4, 10, 11},
      {9, 2005.0f, 0.18f, 0.15f, &kScene4, 10, 11},  // level 5 keeps scene 4
      {11, -1.0f, 0.0f, 0.0f, &kRestartFromScene4, 3, 1},
      {13, 405.0f, 0.05f, 0.05f, &kScene2AfterRestart, 5, 1},
  };
  GameRun::Setup setup;
  setup.stop_after = 13;
  GameRun run(setup);
  run.keep_pages();
  run.hold(1, 13, Key::space);  // the game-over text ends at once
  std::map<int, Palette> palette_before;
  run.prepare = [&](int frame, GameState& s) {
    palette_before[frame] = run.system().display.state().palette;
    for (const SceneStep& step : steps) {
      if (step.frame != frame + 1) continue;
      if (step.score < 0) {
        s.lives = 0;
      } else {
        s.score = step.score;
      }
    }
  };
  run.run();
  for (const SceneStep& step : steps) {
    const FrameRecord& r = run.at(step.frame);
    SCOPED_TRACE(step.frame);
    EXPECT_EQ(r.speed_up, step.speed_up);
    EXPECT_EQ(r.scene_speed_up, step.scene_speed_up);
    EXPECT_EQ(r.palette, *step.palette);
    EXPECT_EQ(run.shown_after(step.frame, 10, 10), step.background);
    EXPECT_EQ(run.shown_after(step.frame, 620, 205), step.road);
  }
  // A scene is entered in the pass after the score passed the threshold,
  // before the next frame runs.
  EXPECT_EQ(palette_before[2], kScene1);
  EXPECT_EQ(palette_before[3], kScene2);
}

struct ThresholdCase {
  std::vector<float> scores;  // set before frames 2, 4, 6, ...
  float speed_up;             // after the last
};

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

// On a threshold itself the speed-up stays as it was.
TEST_P(Threshold, SpeedUpKeepsItsValueOnTheThreshold) {
  const ThresholdCase& c = GetParam();
  const int last = 2 * static_cast<int>(c.scores.size()) + 1;
  GameRun::Setup setup;
  setup.stop_after = last;
  GameRun run(setup);
  run.prepare = [&](int frame, GameState& s) {
    if (frame % 2 == 0 && frame / 2 <= static_cast<int>(c.scores.size())) {
      s.score = c.scores[static_cast<std::size_t>(frame / 2 - 1)];
    }
  };
  run.run();
  EXPECT_EQ(run.at(last).speed_up, c.speed_up);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Threshold,
    ::testing::Values(ThresholdCase{{400.0f}, 0.0f}, ThresholdCase{{395.0f}, 0.0f},
                      ThresholdCase{{405.0f}, 0.05f}, ThresholdCase{{405.0f, 1000.0f}, 0.05f},
                      ThresholdCase{{1005.0f}, 0.1f}, ThresholdCase{{1005.0f, 1600.0f}, 0.1f},
                      ThresholdCase{{1605.0f, 2000.0f}, 0.15f}, ThresholdCase{{2005.0f}, 0.18f},
                      ThresholdCase{{2005.0f, 2000.0f}, 0.18f},
                      ThresholdCase{{2005.0f, 400.0f}, 0.18f},
                      ThresholdCase{{2005.0f, 395.0f}, 0.0f}));

// Frames follow each other at base_delay - speed_up, read from the clock
// after each frame; at or below zero they come as fast as they can.
TEST(Scenes, FrameSpacingByLevel) {
  struct Case {
    float score;
    std::int16_t player_x;
    double spacing;
  };
  for (const Case& c :
       {Case{0.0f, 1, 0.25}, Case{405.0f, 1, 0.2}, Case{1605.0f, 1, 0.1}, Case{2005.0f, 1, 0.07},
        Case{0.0f, 241, 0.15}, Case{1605.0f, 241, 0.0}, Case{2005.0f, 341, 0.0}}) {
    SCOPED_TRACE(c.spacing);
    GameRun::Setup setup;
    setup.start_time_of_day = start_time_avoiding(kTaxiOutcomes, 12);
    setup.no_hazards = true;
    setup.stop_after = 12;
    GameRun run(setup);
    run.prepare = [&](int, GameState& s) {
      s.score = c.score;
      s.player_x = c.player_x;
    };
    run.run();
    // Frames start on the clock's first tick at or after their time; the
    // clock steps by about 0.055 s.
    for (int f = 6; f <= 12; ++f) {
      const double gap = static_cast<double>(run.at(f).started - run.at(f - 1).ended) / 1e9;
      EXPECT_GE(gap, c.spacing - 0.066) << "frame " << f;
      EXPECT_LE(gap, c.spacing + 0.066) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace velota::testing
