// Through velota-sim: a whole game won by a player who jumps every hazard
// and burns every taxi, climbing the levels through the four scenes, with
// the victory siren and the closing picture at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hosts/sim/screens.h"
#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

constexpr double kStartTime = 43200.0;

// The colours the scenes give the road box and the background of the test
// pictures (acropo, egypt, YORK and tropic are of attributes 3, 5, 6, 10).
struct SceneColours {
  float scene_speed_up;
  Rgb road, background;
};
constexpr SceneColours kScenes[] = {
    {0.0f, {0, 0, 170}, {0, 170, 170}},     // attribute 1 colour 1, 3 colour 3
    {0.05f, {170, 255, 85}, {0, 0, 85}},    // 1 = colour 30, 5 = colour 8
    {0.1f, {170, 255, 85}, {0, 85, 85}},    // 6 = colour 24
    {0.15f, {170, 170, 0}, {85, 255, 85}},  // the road in attribute 11 (colour 6), 10 = colour 58
};
constexpr int kRoadX = 630, kRoadY = 245;  // in the road box, right of every figure
constexpr int kSkyX = 630, kSkyY = 100;    // in the background picture

// The level the main loop picks before frame n from the score after frame n - 1.
float speed_up_for(float score, float previous) {
  if (score > 2000) return 0.18f;
  if (score > 1600 && score < 2000) return 0.15f;
  if (score > 400 && score < 1000) return 0.05f;
  if (score > 1000 && score < 1600) return 0.1f;
  if (score < 400) return 0.0f;
  return previous;
}

TEST(LevelsAndWinTest, AGameWonThroughEveryScene) {
  DefenceChoices choices;
  choices.frames = 5000;
  const DefencePlan plan = plan_defence(random_outcomes(kStartTime, choices.frames), choices);
  ASSERT_GT(plan.won_at, 0) << "the plan does not reach 2500 points";
  const int won = plan.won_at;

  // The frames in which each later scene is first shown, foreseen from the score.
  std::vector<int> scene_frames{1};
  {
    float speed_up = 0.0f;
    for (int n = 2; n < won; ++n) {
      speed_up = speed_up_for(plan.frames[static_cast<std::size_t>(n - 1)].score, speed_up);
      const std::size_t next = scene_frames.size();
      if (next < std::size(kScenes) && speed_up == kScenes[next].scene_speed_up) {
        scene_frames.push_back(n);
      }
    }
  }
  ASSERT_EQ(scene_frames.size(), std::size(kScenes));
  std::string screen_list = "1";
  for (std::size_t k = 1; k < scene_frames.size(); ++k) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "," + string.
    screen_list += ',';
    screen_list += std::to_string(scene_frames[k] - 1);
    screen_list += '-';
    screen_list += std::to_string(scene_frames[k]);
  }

  SimWorkspace workspace;
  const std::filesystem::path screens = workspace.file("screens");
  const SimRun result =
      workspace.run(plan.script(), {"--start-time", seconds_text(kStartTime), "--screens",
                                    screens.string(), "--screen-frames", screen_list});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const StateLog state = workspace.state();
  EXPECT_EQ(state.end_reason(), "won");
  ASSERT_TRUE(state.end);
  EXPECT_EQ(state.end->at("frame").i(), won);
  // The winning frame never finishes: the closing picture ends the program in it.
  ASSERT_EQ(state.frames.size(), static_cast<std::size_t>(won - 1));

  {
    SCOPED_TRACE("the score of every frame, never a life lost");
    int mismatches = 0;
    for (int n = 1; n < won && mismatches < 5; ++n) {
      const DefencePlan::Frame& f = plan.frames[static_cast<std::size_t>(n)];
      if (state.real(n, "score") != f.score || state.get(n, "lives") != 10) {
        ++mismatches;
        ADD_FAILURE() << "frame " << n << ": score " << state.real(n, "score") << " lives "
                      << state.get(n, "lives") << ", foreseen " << f.score;
      }
    }
    EXPECT_GE(state.real(won - 1, "score"), 2500.0f);
  }
  {
    SCOPED_TRACE("levels and scenes");
    std::vector<std::pair<float, float>> chain;
    for (int n = 1; n < won; ++n) {
      const std::pair<float, float> level{state.real(n, "speed_up"),
                                          state.real(n, "scene_speed_up")};
      if (chain.empty() || chain.back() != level) chain.push_back(level);
    }
    EXPECT_THAT(chain, ::testing::ElementsAre(std::pair{0.0f, 0.0f}, std::pair{0.05f, 0.05f},
                                              std::pair{0.1f, 0.1f}, std::pair{0.15f, 0.15f},
                                              std::pair{0.18f, 0.15f}));
    for (std::size_t k = 0; k < scene_frames.size(); ++k) {
      const int n = scene_frames[k];
      EXPECT_EQ(state.real(n, "scene_speed_up"), kScenes[k].scene_speed_up) << "frame " << n;
      const RgbaImage shown = read_screen(screens / sim::screen_file_name(n));
      ASSERT_EQ(shown.width, 640);
      ASSERT_EQ(shown.height, 350);
      EXPECT_EQ(pixel(shown, kRoadX, kRoadY), kScenes[k].road) << "scene " << k + 1;
      EXPECT_EQ(pixel(shown, kSkyX, kSkyY), kScenes[k].background) << "scene " << k + 1;
      if (k > 0) {
        // The frame before still shows the scene before.
        const RgbaImage before = read_screen(screens / sim::screen_file_name(n - 1));
        EXPECT_EQ(pixel(before, kSkyX, kSkyY), kScenes[k - 1].background) << "scene " << k;
      }
    }
  }
  {
    SCOPED_TRACE("the siren and the closing picture");
    std::vector<int> last_frame;
    for (const ToneLine& t : workspace.tones()) {
      if (t.frame == won && t.freq != 0) last_frame.push_back(t.freq);
    }
    std::vector<int> burn_and_siren;
    for (int f = 400; f >= 250; f -= 20) burn_and_siren.push_back(f);
    for (int round = 0; round < 6; ++round) {
      for (int f = 800; f >= 50; f -= 20) burn_and_siren.push_back(f);
      for (int f = 50; f <= 1800; f += 20) burn_and_siren.push_back(f);
    }
    ASSERT_GE(last_frame.size(), burn_and_siren.size());
    EXPECT_TRUE(std::equal(burn_and_siren.begin(), burn_and_siren.end(),
                           last_frame.end() - static_cast<long>(burn_and_siren.size())));

    // The closing picture, in the colours of "pal": a ramp from blue on the
    // left to yellow on the right.
    const RgbaImage end = read_screen(screens / "end.png");
    ASSERT_EQ(end.width, 320);
    ASSERT_EQ(end.height, 200);
    const Rgb left = pixel(end, 0, 100), right = pixel(end, 319, 100);
    EXPECT_EQ(left.r, 0);
    EXPECT_GT(left.b, 200);
    EXPECT_GT(right.r, 200);
    EXPECT_EQ(right.b, 0);
  }
  // Only the screens asked for were written.
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(screens)) {
    written.insert(entry.path().filename().string());
  }
  EXPECT_EQ(written.size(), 1 + 1 + 2 * (scene_frames.size() - 1));
  EXPECT_TRUE(written.count("end.png"));
}

}  // namespace
}  // namespace velota::testing
