// Through velota-sim with the game's own artwork: a won game through the
// four scenes and the closing picture, and lost games that start again, end
// without a failure, so every picture loads and fits wherever it is drawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

constexpr double kStartTime = 43200.0;

// Replaces the workspace's test pictures with the ones the build painted.
void use_artwork(const SimWorkspace& workspace) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(VELOTA_ART_DIR)) {
    fs::copy_file(entry.path(), workspace.data() / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
    ++files;
  }
  ASSERT_EQ(files, 18) << "the artwork's data files in " << VELOTA_ART_DIR;
}

TEST(ArtworkInPlay, AGameWonThroughEverySceneShowsTheClosingPicture) {
  DefenceChoices choices;
  choices.frames = 5000;
  const DefencePlan plan = plan_defence(random_outcomes(kStartTime, choices.frames), choices);
  ASSERT_GT(plan.won_at, 0) << "the plan does not reach 2500 points";

  SimWorkspace workspace;
  use_artwork(workspace);
  const SimRun result = workspace.run(plan.script(), {"--start-time", seconds_text(kStartTime)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const StateLog state = workspace.state();
  EXPECT_EQ(state.end_reason(), "won");
  ASSERT_FALSE(state.frames.empty());
  EXPECT_EQ(state.real(static_cast<int>(state.frames.size()), "scene_speed_up"), 0.15f);
}

TEST(ArtworkInPlay, LostGamesStartAgainInTheFirstScene) {
  // Nobody defends: taxis and hazards take the lives, and with Space held
  // every lost game starts again at once.
  constexpr int kFrames = 3000;
  SimWorkspace workspace;
  use_artwork(workspace);
  const SimRun result = workspace.run("1-" + std::to_string(kFrames) + " space\n",
                                      {"--frames", std::to_string(kFrames)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const StateLog state = workspace.state();
  EXPECT_EQ(state.end_reason(), "escape");
  int restarts = 0;
  for (int n = 2; n <= static_cast<int>(state.frames.size()); ++n) {
    if (state.get(n - 1, "lives") <= 0 && state.get(n, "lives") == 10) ++restarts;
  }
  EXPECT_GE(restarts, 1);
}

}  // namespace
}  // namespace velota::testing
