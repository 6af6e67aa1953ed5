// Through velota-sim: every way a run ends — Escape, a failure trapped at a
// level change, a failure reported at start-up — the runner's exit status
// for bad options and scripts, and the sound of a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/app/sim_harness.h"

namespace velota::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(EndsTest, EscapeEndsTheRunAfterThePassThatSawIt) {
  struct Case {
    const char* keys;
    std::vector<std::string> options;
    int frames;
  } cases[] = {
      {"1-3 right\n5 esc\n", {}, 5},
      {"1-100 esc\n", {}, 1},  // held from the start: one frame at most
      {"", {"--frames", "7"}, 7},
      {"3 1\n", {"--frames", "9"}, 3},  // Escape as a raw scan code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SimWorkspace workspace;
    const SimRun result = workspace.run(c.keys, c.options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const StateLog state = workspace.state();
    EXPECT_EQ(state.end_reason(), "escape");
    EXPECT_EQ(state.frames.size(), static_cast<std::size_t>(c.frames));
    ASSERT_TRUE(state.end);
    EXPECT_EQ(state.end->at("frame").i(), c.frames);
  }
}

TEST(EndsTest, AMissingBackgroundAtALevelChangeEndsWithoutAReport) {
  constexpr double kStart = 43200.0;
  DefenceChoices choices;
  choices.frames = 800;
  const DefencePlan plan = plan_defence(random_outcomes(kStart, choices.frames), choices);
  int passed = 0;  // the frame after which the score stands above 400
  for (std::size_t n = 1; n < plan.frames.size() && !passed; ++n) {
    if (plan.frames[n].score > 400.0f) passed = static_cast<int>(n);
  }
  ASSERT_GT(passed, 0);

  SimWorkspace workspace;
  std::filesystem::remove(workspace.data() / "egypt");
  const SimRun result = workspace.run(plan.script(), {"--start-time", seconds_text(kStart)});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");  // no report
  // The game says nothing, the runner one plain line; its status stays 0.
  EXPECT_EQ(result.err, "velota-sim: cannot read \"egypt\" in " + workspace.data().string() +
                            ": File not found\n");
  const StateLog state = workspace.state();
  EXPECT_EQ(state.end_reason(), "trapped");
  // The next pass moves to level 2 and fails loading the picture, before its frame.
  EXPECT_EQ(state.frames.size(), static_cast<std::size_t>(passed));
}

TEST(EndsTest, AMissingPictureAtStartUpPrintsTheReportOnStandardOutput) {
  SimWorkspace workspace;
  std::filesystem::remove(workspace.data() / "spri");
  const SimRun result = workspace.run("1-10 space\n", {"--start-time", "3600"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::regex_match(
      result.out, std::regex("\r\nFile not found in line 70 of module VELOTA   at address "
                             "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << result.out;
  EXPECT_EQ(result.err, "velota-sim: cannot read \"spri\" in " + workspace.data().string() +
                            ": File not found\n");
  const StateLog state = workspace.state();
  EXPECT_EQ(state.end_reason(), "failure");
  EXPECT_TRUE(state.frames.empty());
  EXPECT_EQ(state.end->at("frame").i(), 0);
  // The generator was seeded before the pictures were loaded.
  EXPECT_EQ(state.header.at("seed").d(), double{start_seed(3600.0)});
}

TEST(EndsTest, BadOptionsAndScriptsExitWithTwoNamingThem) {
  SimWorkspace workspace;
  const std::string data = workspace.data().string();
  write_file(workspace.file("bad.txt"), "1-5 right\n\n7 left jump\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--speed", "2"}, "velota-sim: unknown option '--speed'"},
      {{"--frames", "many"}, "velota-sim: --frames: 'many' is not a frame count"},
      {{"--frames", "0"}, "velota-sim: --frames: '0' is not a frame count"},
      {{"--data", data, "--keys", workspace.file("bad.txt").string()},
       "velota-sim: " + workspace.file("bad.txt").string() + ":3: unknown key 'jump'"},
      {{"--data", data, "--keys", workspace.file("none.txt").string()},
       "velota-sim: --keys: cannot read"},
      {{"--data", workspace.file("nowhere").string()}, "is not a directory"},
      {{"--data", data, "--state", workspace.file("no/such/dir.jsonl").string()},
       "velota-sim: --state: cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const SimRun result = run_sim(c.args, workspace.path());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
  }
}

TEST(EndsTest, TheSoundOfARunIsAWavFileOfItsWholeLength) {
  SimWorkspace workspace;
  const std::filesystem::path wav = workspace.file("run.wav");
  const SimRun result = workspace.run("", {"--frames", "8", "--wav", wav.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string bytes = file_text(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_THAT(bytes.substr(0, 4), StartsWith("RIFF"));
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  // From the start to just after frame 8 (the first frame runs at once),
  // with the footstep tones sounding in it.
  const double seconds = static_cast<double>(bytes.size() - 44) / (2 * 48000);
  const StateLog state = workspace.state();
  EXPECT_NEAR(seconds, state.real(8, "next_frame_time") - state.real(1, "next_frame_time"), 0.06);
  const bool sounds = std::any_of(bytes.begin() + 44, bytes.end(), [](char b) { return b != 0; });
  EXPECT_TRUE(sounds);
}

}  // namespace
}  // namespace velota::testing
