// Through velota-sim: every way a run ends — Escape, a failure trapped at a
// level change, a failure reported at start-up — the runner's exit status
// for bad options and scripts, and the sound of a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "tests/hosts/sim/harness.h"
#include "tests/support/child_process.h"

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

TEST(EndsTest, EachFaultHasItsExitStatusAndAMessageNamingIt) {
  SimWorkspace workspace;
  const std::string data = workspace.data().string();
  const auto at = [&](const std::string& name) { return workspace.file(name).string(); };
  write_file(workspace.file("bad.txt"), "1-5 right\n\n7 left jump\n");
  write_file(workspace.file("plain"), "");
  std::filesystem::create_symlink("loop", workspace.file("loop"));
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  // Larger than a key script may be, without taking the room (a sparse file).
  write_file(workspace.file("huge.txt"), "");
  std::filesystem::resize_file(workspace.file("huge.txt"), (16u << 20) + 1);
  const std::string too_long = at(std::string(300, 'n'));
  // A directory that may not be searched, for a user whom permissions bind.
  std::filesystem::create_directories(workspace.file("locked/inside"));
  std::filesystem::permissions(workspace.file("locked"), std::filesystem::perms::none);
  const std::string locked = at("locked/inside");
  // And one that may be read but not written, as a read-only mount.
  std::filesystem::create_directory(workspace.file("shut"));
  std::filesystem::permissions(workspace.file("shut"), std::filesystem::perms(0555));
  std::filesystem::create_directory(workspace.file("nospri"));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
    std::string stdout_file = {};  // else captured
    bool unprivileged = false;
  } cases[] = {
      // Usage: 2.
      {{"--speed", "2"}, 2, "unknown option '--speed'"},
      {{"--frames", "many"}, 2, "--frames: 'many' is not a frame count"},
      {{"--frames", "0"}, 2, "--frames: '0' is not a frame count"},
      {{"--data", data, "--keys", at("bad.txt")}, 2, at("bad.txt") + ":3: unknown key 'jump'"},
      // An input that cannot be read: 1.
      {{"--data", data, "--keys", at("none.txt")},
       1,
       "--keys: cannot read " + at("none.txt") + ": No such file"},
      {{"--data", data, "--keys", "/dev/zero"},
       1,
       "--keys: cannot read /dev/zero: not a regular file or a pipe"},
      {{"--data", data, "--keys", at("fifo")},
       1,
       "--keys: cannot read " + at("fifo") + ": a pipe with nothing in it and no writer"},
      {{"--data", data, "--keys", at("huge.txt")},
       1,
       "--keys: cannot read " + at("huge.txt") + ": larger than the 16 MiB"},
      {{"--data", at("nowhere")}, 1, "--data: " + at("nowhere") + " is not a directory"},
      {{"--data", at("plain")}, 1, "--data: " + at("plain") + " is not a directory"},
      {{"--data", at("loop")}, 1, "--data: " + at("loop") + ": Too many levels of symbolic links"},
      {{"--data", too_long}, 1, "--data: " + too_long + ": File name too long"},
      {{"--data", locked}, 1, "--data: " + locked + ": Permission denied", "", true},
      // An output that cannot be opened or written: 1.
      {{"--data", data, "--state", at("no/such/dir.jsonl")},
       1,
       "--state: cannot write " + at("no/such/dir.jsonl") + ": No such file"},
      {{"--data", data, "--tones", data}, 1, "--tones: cannot write " + data + ": Is a directory"},
      {{"--data", data, "--screens", at("loop") + "/shots"},
       1,
       "--screens: cannot make the directory " + at("loop") + "/shots: Too many levels"},
      {{"--data", data, "--screens", too_long},
       1,
       "--screens: cannot make the directory " + too_long + ": File name too long"},
      {{"--data", data, "--screens", locked + "/shots"},
       1,
       "--screens: cannot make the directory " + locked + "/shots: Permission denied",
       "",
       true},
      {{"--data", data, "--frames", "3", "--screens", at("shut")},
       1,
       "cannot write " + at("shut") + "/frame-000001.png: Permission denied",
       "",
       true},
      {{"--data", data, "--screens", at("plain")},
       1,
       "--screens: cannot make the directory " + at("plain")},
      {{"--data", data, "--frames", "2", "--wav", data}, 1, "cannot write " + data + ": Is a"},
      {{"--data", data, "--frames", "2", "--state", "/dev/full"},
       1,
       "cannot write /dev/full: No space left on device"},
      // The failure report that standard output could not take.
      {{"--data", at("nospri")}, 1, "cannot write standard output: No space left", "/dev/full"},
      // An output lost in a run that was also given up on: the lost output counts.
      {{"--data", data, "--max-wait", "5", "--state", "/dev/full"},
       1,
       "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> argv{VELOTA_SIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildOptions options;
    if (!c.stdout_file.empty()) options.stdout_file = c.stdout_file;
    if (c.unprivileged && geteuid() == 0) options.user = kNobody;
    const ChildRun result = run_child(argv, options);
    if (result.exit_code == 127 && options.user) continue;  // no such user here
    EXPECT_EQ(result.exit_code, c.code);
    EXPECT_THAT(result.err, HasSubstr("velota-sim: " + c.message));
    EXPECT_EQ(result.out, "");
  }
}

TEST(EndsTest, AKeyScriptMayComeThroughAPipe) {
  SimWorkspace workspace;
  const std::string command = "printf '1-3 right\\n' | '" + std::string(VELOTA_SIM_PATH) +
                              "' --data '" + workspace.data().string() + "' --frames 3 --state '" +
                              workspace.file("state.jsonl").string() + "' --keys /dev/stdin";
  ASSERT_EQ(run_child({"sh", "-c", command}).exit_code, 0);
  const StateLog state = workspace.state();
  ASSERT_EQ(state.frames.size(), 3u);
  EXPECT_GT(state.get(3, "player_x"), state.get(1, "player_x"));
}

TEST(EndsTest, HelpAndVersion) {
  const SimRun help = run_sim({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option :
       {"--data", "--keys", "--frames", "--start-time", "--state", "--tones", "--screens",
        "--screen-frames", "--wav", "--max-wait", "--version", "Exit status: 0"}) {
    EXPECT_THAT(help.out, HasSubstr(option));
  }
  const SimRun version = run_sim({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("velota-sim [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

TEST(EndsTest, ALongWaitGivesUpAtOnceAndSoundTooLongForAWavIsRefused) {
  // Without keys the game is lost and waits for Space, which never comes:
  // the run gives up after 200,000 virtual seconds, more sound than a WAV
  // file holds.
  SimWorkspace workspace;
  const std::filesystem::path wav = workspace.file("run.wav");
  const SimRun result = workspace.run("", {"--max-wait", "200000", "--wav", wav.string()});
  // The sound lost is the more serious news than the wait given up on.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr(": waited 200000 s for Space (scan code 57)\n"));
  EXPECT_THAT(result.err, HasSubstr("velota-sim: cannot write " + wav.string() + ": 2000"));
  EXPECT_THAT(result.err,
              HasSubstr(" s of sound is more than a WAV file holds (44739 s at 48000 Hz)"));
  EXPECT_FALSE(std::filesystem::exists(wav));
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
