// Through velota-sim: game over in the second scene and the restart, with
// what carries over into the new game; and the run that gives up when
// Space is never held at the game-over text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/sim/screens.h"
#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

using ::testing::ElementsAre;

constexpr int kPlanned = 1200;

// Defends until the score has passed 400 (and the second scene is in), then
// stands still until the lives run out.
struct GameOverPlan {
  DefencePlan plan;
  int game_over = 0;  // the frame game_over runs in
};

GameOverPlan plan_game_over(const std::vector<int>& outcomes) {
  DefenceChoices until_400;
  until_400.frames = kPlanned;
  const DefencePlan full = plan_defence(outcomes, until_400);
  int passed = 0;
  for (std::size_t n = 1; n < full.frames.size() && !passed; ++n) {
    if (full.frames[n].score > 400.0f) passed = static_cast<int>(n);
  }
  GameOverPlan result;
  if (!passed) return result;
  DefenceChoices choices = until_400;
  choices.defend_until = passed + 3;
  result.plan = plan_defence(outcomes, choices);
  for (std::size_t n = 1; n < result.plan.frames.size() && !result.game_over; ++n) {
    if (result.plan.frames[n].game_over) result.game_over = static_cast<int>(n);
  }
  return result;
}

// No taxi on the road in the game-over frame, so that a shot thrown then
// flies on untouched into the new game.
bool road_clear_at(const DefencePlan& plan, int frame) {
  return std::none_of(plan.taxis.begin(), plan.taxis.end(), [&](const DefencePlan::Taxi& t) {
    const int gone = t.burns ? t.burns : t.crashes ? t.crashes : 1 << 30;
    return t.arrives <= frame + 1 && frame <= gone;
  });
}

int next_cooldown(int cooldown, int outcome) {
  if (cooldown != 0) ++cooldown;
  if (cooldown >= 5) cooldown = 0;
  if (brings_hazard(outcome) && cooldown == 0) cooldown = 1;
  return cooldown;
}

TEST(GameOverTest, TheRestartKeepsShotsJumpAndColoursOfTheLostGame) {
  const double start = find_start_time(kPlanned + 1, [](const std::vector<int>& outcomes) {
    const GameOverPlan p = plan_game_over(outcomes);
    return p.game_over != 0 && road_clear_at(p.plan, p.game_over);
  });
  const std::vector<int> outcomes = random_outcomes(start, kPlanned + 1);
  const GameOverPlan p = plan_game_over(outcomes);
  const int g = p.game_over;

  // In the game-over frame a throw and a jump start; both go on after the restart.
  const std::string keys =
      p.plan.script() + ScriptBuilder().at(g, "alt").at(g, "up").at(g + 1, "alt").str();
  SimWorkspace workspace;
  const std::filesystem::path screens = workspace.file("screens");
  const std::string list = "1," + std::to_string(g - 1) + "-" + std::to_string(g + 1);
  const SimRun result =
      workspace.run(keys, {"--start-time", seconds_text(start), "--frames", std::to_string(g + 1),
                           "--screens", screens.string(), "--screen-frames", list});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const StateLog state = workspace.state();
  ASSERT_EQ(state.frames.size(), static_cast<std::size_t>(g + 1));
  EXPECT_EQ(state.end_reason(), "escape");

  {
    SCOPED_TRACE("the lost game");
    EXPECT_LE(state.get(g - 1, "lives"), 0);
    EXPECT_GT(state.real(g - 1, "score"), 400.0f);
    EXPECT_EQ(state.real(g - 1, "scene_speed_up"), 0.05f);
  }
  {
    SCOPED_TRACE("what the restart sets");
    EXPECT_EQ(state.get(g, "lives"), 10);
    EXPECT_EQ(state.get(g, "energy"), 150);
    EXPECT_EQ(state.get(g, "player_x"), 1);
    EXPECT_EQ(state.get(g, "taxi_active"), 0);
    EXPECT_EQ(state.real(g, "score"), 0.0f);
    EXPECT_EQ(state.real(g, "speed_up"), 0.0f);
    EXPECT_EQ(state.real(g, "scene_speed_up"), 0.0f);
    const std::vector<long long>& tiles = state.at(g).at("tile_state").items;
    EXPECT_THAT(std::vector<long long>(tiles.begin() + 1, tiles.end()),
                ElementsAre(1, 1, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(state.real(g + 1, "speed_up"), 0.0f);
  }
  {
    SCOPED_TRACE("what carries over");
    EXPECT_THAT(state.at(g).at("shot_x").items, ElementsAre(0, 51, 0, 0));
    // Frame g + 1 throws a second shot beside the one still flying.
    EXPECT_THAT(state.at(g + 1).at("shot_x").items, ElementsAre(0, 101, 51, 0));
    EXPECT_THAT(state.at(g + 1).at("shot_y").items, ElementsAre(0, 0, 40, 0));
    EXPECT_EQ(state.get(g, "jump_phase"), 1);
    EXPECT_EQ(state.get(g, "jump_height"), 40);
    EXPECT_EQ(state.get(g + 1, "jump_phase"), 2);
    EXPECT_EQ(state.get(g, "hazard_cooldown"),
              next_cooldown(static_cast<int>(state.get(g - 1, "hazard_cooldown")), outcomes[g]));
    EXPECT_EQ(state.real(g, "base_delay"), state.real(g - 1, "base_delay"));
  }
  {
    SCOPED_TRACE("scene 1 again, in the colours scene 2 left");
    const RgbaImage first = read_screen(screens / sim::screen_file_name(1));
    const RgbaImage lost = read_screen(screens / sim::screen_file_name(g - 1));
    const RgbaImage restarted = read_screen(screens / sim::screen_file_name(g));
    const RgbaImage next = read_screen(screens / sim::screen_file_name(g + 1));
    EXPECT_EQ(pixel(first, 630, 245), (Rgb{0, 0, 170}));         // the road, colour 1
    EXPECT_EQ(pixel(first, 630, 100), (Rgb{0, 170, 170}));       // acropo, colour 3
    EXPECT_EQ(pixel(lost, 630, 100), (Rgb{0, 0, 85}));           // egypt
    EXPECT_EQ(pixel(restarted, 630, 245), (Rgb{170, 255, 85}));  // attribute 1 kept colour 30
    EXPECT_EQ(pixel(restarted, 630, 100), (Rgb{255, 170, 0}));   // attribute 3 kept colour 38
    // The energy bar was drawn before the page was cleared: the restart
    // frame shows none, the next frame draws it again.
    EXPECT_EQ(pixel(lost, 10, 310), (Rgb{170, 0, 0}));
    EXPECT_EQ(pixel(restarted, 10, 310), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(next, 10, 310), (Rgb{170, 0, 0}));
  }
}

TEST(GameOverTest, SpaceNeverHeldGivesUpWithExitThree) {
  // No keys at all: the taxis and hazards take the lives, and the game-over
  // text waits for a Space that never comes.
  constexpr double kStart = 43200.0;
  DefenceChoices idle;
  idle.frames = 600;
  idle.defend_until = 0;
  const DefencePlan plan = plan_defence(random_outcomes(kStart, idle.frames), idle);
  int g = 0;
  for (std::size_t n = 1; n < plan.frames.size() && !g; ++n) {
    if (plan.frames[n].game_over) g = static_cast<int>(n);
  }
  ASSERT_GT(g, 0);

  SimWorkspace workspace;
  const SimRun result = workspace.run("", {"--start-time", seconds_text(kStart)});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.err,
            "velota-sim: frame " + std::to_string(g) + ": waited 600 s for Space (scan code 57)\n");
  EXPECT_EQ(result.out, "");
  const StateLog state = workspace.state();
  EXPECT_EQ(state.frames.size(), static_cast<std::size_t>(g - 1));
  EXPECT_FALSE(state.end);  // the run did not end, so no end line
}

}  // namespace
}  // namespace velota::testing
