// Through velota-sim: a run recorded with --record replays with --replay to
// the very same logs; a replay whose inputs were changed is caught at the
// first frame that differs; a file that cannot be a replay of this data is
// refused before anything is written; --verify says whether a score stands.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/hosts/sim/harness.h"

namespace velota::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test records a run with velota-sim, then replays or verifies the file and compares exit
// codes, messages and logs. The recording's logs are state.jsonl and tones.jsonl; replay() writes
// its own under other names in the same workspace, so both sets can be read side by side. Some
// tests edit the recording or the data between the two runs. The exit codes told apart are 0 for a
// run that went through, 3 for one given up on, 4 for a replay that contradicts its recording and
// 5 for a refused file.
constexpr const char* kWalkAndPlay =
    "1-30 right\n10-12 up\n20 alt\n35-60 left alt\n70-80 up right\n"
    "90 p\n95 p\n100-140 right\n150 3\n";

std::vector<std::string> data_of(const SimWorkspace& w) { return {"--data", w.data().string()}; }

// Replays `vrec` with the state and tones logged to state2 and tones2.
SimRun replay(const SimWorkspace& w, const std::string& vrec, std::vector<std::string> more = {}) {
  std::vector<std::string> args = data_of(w);
  args.insert(args.end(),
              {"--replay", w.file(vrec).string(), "--state", w.file("state2.jsonl").string(),
               "--tones", w.file("tones2.jsonl").string()});
  args.insert(args.end(), more.begin(), more.end());
  return run_sim(args);
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A newline at the end of the text adds no empty last line, so the vector's size is the number of
// lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Changes the first match only. It throws when there is none, since a case that went on with
// unaltered text would test nothing.
std::string with_replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from);
  return text.replace(at, from.size(), to);
}

TEST(ReplayTest, ARecordedRunReplaysToTheSameStateTonesAndSound) {
  constexpr double kStart = 43200.0;
  DefenceChoices choices;
  choices.frames = 400;
  // The plan rests on the random outcomes that belong to this start time, so its key script fits
  // only a game started then.
  const DefencePlan plan = plan_defence(random_outcomes(kStart, choices.frames), choices);
  struct Case {
    std::string name;
    std::string keys;
    std::vector<std::string> options;
    int exit_code;
  } cases[] = {
      {"walk, jump, throw and pause", kWalkAndPlay, {"--frames", "120"}, 0},
      {"a defended game", plan.script(), {"--frames", "400"}, 0},
      {"a run given up on at the game-over text", "", {"--max-wait", "30"}, 3},
      {"another start time", "1-50 right alt\n", {"--start-time", "3600.25", "--frames", "80"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh workspace for each case keeps one case's logs from being compared with another's.
    SimWorkspace w;
    std::vector<std::string> options = c.options;
    options.insert(options.end(),
                   {"--record", w.file("run.vrec").string(), "--wav", w.file("a.wav").string()});
    const SimRun recorded = w.run(c.keys, options);
    ASSERT_EQ(recorded.exit_code, c.exit_code) << recorded.err;
    const SimRun replayed = replay(w, "run.vrec", {"--wav", w.file("b.wav").string()});
    // The replay ends normally even where the recorded run was given up on with exit code 3. In
    // that case it must also print nothing, as the next check says.
    EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, c.exit_code == 3 ? "" : recorded.err);
    EXPECT_EQ(file_text(w.file("state2.jsonl")), file_text(w.file("state.jsonl")));
    EXPECT_EQ(file_text(w.file("tones2.jsonl")), file_text(w.file("tones.jsonl")));
    // A run given up on waited for ever at its end: its sound lasts that long.
    if (c.exit_code != 3) {
      EXPECT_TRUE(file_text(w.file("b.wav")) == file_text(w.file("a.wav")));
    }
    // Two logs that are both nearly empty would also be equal, so the run must have reached a fair
    // number of frames.
    EXPECT_GT(w.state().frames.size(), 50u);
  }
}

// What follows " steps " in a recording's end record.
std::int64_t stated_steps(const std::string& recording) {
  const std::size_t at = recording.find(" steps ") + 7;
  return std::stoll(recording.substr(at, recording.find(' ', at) - at));
}

std::string with_steps(const std::string& recording, std::int64_t steps) {
  const std::size_t at = recording.find(" steps ") + 7;
  std::string text = recording;
  return text.replace(at, recording.find(' ', at) - at, std::to_string(steps));
}

// A lost game left at its story until the limit (its recording ends "e51",
// the host giving up), with that end made a closed window's note instead, so
// that the replay goes on into the story for as many steps as it claims.
std::string lost_game_left_at_the_story(const SimWorkspace& w) {
  const SimRun lost = w.run("", {"--max-wait", "30", "--record", w.file("lost.vrec").string()});
  if (lost.exit_code != 3) throw std::runtime_error(lost.err);
  return with_replaced(file_text(w.file("lost.vrec")), "e51\n", "e40\n");
}

TEST(ReplayTest, AReplayPlaysNoLongerThanItsFramesAndTheLimitOnWaitsAllow) {
  SimWorkspace w;
  const std::string lost = lost_game_left_at_the_story(w);
  const int frames = static_cast<int>(w.state().frames.size());
  ASSERT_GT(frames, 50);
  const std::int64_t steps = stated_steps(lost);
  // Beyond what its frames allow: refused before it plays, as garbled.
  write_file(w.file("endless.vrec"), with_steps(lost, 999'999'999'999'999'999));
  for (const char* option : {"--verify", "--replay"}) {
    SCOPED_TRACE(option);
    const SimRun endless =
        run_sim({"--data", w.data().string(), option, w.file("endless.vrec").string(), "--wav",
                 w.file("endless.wav").string()});
    EXPECT_EQ(endless.exit_code, 5) << endless.err;
    EXPECT_THAT(endless.err, HasSubstr("the replay is garbled at line"));
    EXPECT_THAT(endless.err, HasSubstr(" frames take (at most "));
    EXPECT_FALSE(std::filesystem::exists(w.file("endless.wav")));
  }
  // 200,000 steps more than it played (5000 s at the story): within what
  // its frames allow, so the limit on a wait ends it, and the sound with it.
  write_file(w.file("long.vrec"), with_steps(lost, steps + 200'000));
  struct Case {
    std::string name;
    std::vector<std::string> options;
    int exit_code;
    std::string says;
  } cases[] = {
      {"--replay with a limit",
       {"--replay", "long.vrec", "--max-wait", "5", "--wav", "a.wav"},
       3,
       "waited 5 s for Space"},
      {"--replay by the default limit", {"--replay", "long.vrec"}, 3, "waited 600 s for Space"},
      {"--verify with a limit", {"--verify", "long.vrec", "--max-wait", "5"}, 3, "is not checked"},
      {"--verify to its end", {"--verify", "long.vrec"}, 0, "the score 0 stands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = data_of(w);
    for (const std::string& option : c.options) {
      args.push_back(option.ends_with(".vrec") || option.ends_with(".wav") ? w.file(option).string()
                                                                           : option);
    }
    const SimRun run = run_sim(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr(c.says));
  }
  // The game took about a minute; the sound stops 5 s into the story wait.
  EXPECT_LT(std::filesystem::file_size(w.file("a.wav")), 96'000u * 120u);
}

TEST(ReplayTest, AnEndOfTheGamesOwnRecordedAsTheHostsDoesNotStand) {
  SimWorkspace w;
  ASSERT_EQ(record_defended_game(w, "run.vrec").exit_code, 0);
  const std::string good = file_text(w.file("run.vrec"));
  // The game "won" at its first step, as the host would have said it.
  std::string forged = with_replaced(good, "\ni ", "\ni e10");
  const std::string inputs = "inputs ";
  const std::size_t at = forged.find(inputs) + inputs.size();
  const std::size_t count_end = forged.find('\n', at);
  forged.replace(at, count_end - at, std::to_string(std::stoi(forged.substr(at)) + 1));
  forged = with_replaced(forged, "\nend escape ", "\nend won ");
  write_file(w.file("forged.vrec"), forged);
  const SimRun verdict = run_sim({"--data", w.data().string(), "--verify", w.file("forged.vrec")});
  EXPECT_EQ(verdict.exit_code, 5) << verdict.out << verdict.err;
  EXPECT_THAT(verdict.out, Not(HasSubstr("stands")));
  EXPECT_THAT(verdict.err, HasSubstr("not one a host makes"));
}

// --record writes where it is told as the other outputs do: a device or a
// pipe in place, a link's file (the link stays); a failure says why.
TEST(ReplayTest, ARecordingIsWrittenInPlaceToDevicesPipesAndLinks) {
  SimWorkspace w;
  namespace fs = std::filesystem;
  // Devices of our own, made when the system lets us (it needs root), so
  // that losing one costs nothing.
  const bool have_devices = mknod(w.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                            mknod(w.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  write_file(w.file("target.vrec"), "old");
  fs::create_symlink("target.vrec", w.file("link.vrec"));
  ASSERT_EQ(mkfifo(w.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string record;  // the name given to --record
    int exit_code;
    std::string says;
    std::optional<std::uint64_t> file_limit;
    bool needs_devices = false;
  } cases[] = {
      {"a device that takes everything", "null", 0, "", {}, true},
      {"a device that is full", "full", 1, ": No space left on device", {}, true},
      {"a link to a file", "link.vrec", 0, "", {}},
      {"a file that cannot grow", "new.vrec", 1,
       "cannot write " + w.file("new.vrec").string() + ": File too large", std::uint64_t{100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_devices && !have_devices) continue;
    ChildOptions options;
    options.file_size_limit = c.file_limit;
    const ChildRun run = run_child({VELOTA_SIM_PATH, "--data", w.data().string(), "--frames", "40",
                                    "--record", w.file(c.record).string()},
                                   options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  if (have_devices) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(w.file("null"))));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(w.file("full"))));
  }
  EXPECT_TRUE(fs::is_symlink(w.file("link.vrec")));
  EXPECT_THAT(file_text(w.file("target.vrec")), ::testing::StartsWith("velota-replay 1\n"));

  // A pipe with a reader beside: it gets the replay, and stays a pipe. Read
  // without waiting on the opening, so that a writer that never comes
  // leaves the test at its limit.
  const int fd = open(w.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ChildProcess sim({VELOTA_SIM_PATH, "--data", w.data().string(), "--frames", "40", "--record",
                    w.file("fifo").string()},
                   ChildProcess::Environment{}, w.path(), "fifo-run");
  std::string piped;
  std::optional<int> exit_code;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, 50);
    char block[4096];
    const ssize_t got = read(fd, block, sizeof block);
    if (got > 0) {
      piped.append(block, static_cast<std::size_t>(got));
      continue;
    }
    if (!exit_code) exit_code = sim.ended_within(std::chrono::milliseconds(10));
    if (exit_code && got <= 0) break;
  }
  close(fd);
  EXPECT_EQ(exit_code, 0) << sim.err() << " piped " << piped.size();
  EXPECT_THAT(piped, ::testing::StartsWith("velota-replay 1\n"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(w.file("fifo"))));
}

// A window closed while the program ends is recorded in its termination
// steps; played again there, those steps are taken again, as the host did,
// and nothing escapes the run.
TEST(ReplayTest, AHostsEndInTheTerminationStepsIsPlayedAsTheHostHadIt) {
  SimWorkspace w;
  ASSERT_EQ(w.run("", {"--frames", "40", "--record", w.file("run.vrec").string()}).exit_code, 0);
  const std::string good = file_text(w.file("run.vrec"));
  // Escape is the only input; the closed window comes at the last step.
  const std::size_t line = good.find("\ni ") + 3;
  const std::size_t escape = good.find('Q', line);
  ASSERT_EQ(good.find('\n', line), escape + 1) << good;
  const std::int64_t escape_step = std::stoll(good.substr(line, escape - line));
  std::string closed = good;
  closed.insert(escape + 1, std::to_string(stated_steps(good) - 1 - escape_step) + "e41");
  closed = with_replaced(closed, "inputs 1\n", "inputs 2\n");
  write_file(w.file("closed.vrec"), closed);
  const SimRun replayed = replay(w, "closed.vrec");
  // The steps taken again make the end differ from this made-up record.
  EXPECT_EQ(replayed.exit_code, 4) << replayed.err;
  EXPECT_THAT(replayed.err, HasSubstr("the replay ended closed after 40 frames"));
}

TEST(ReplayTest, AChangedInputIsCaughtAtTheFirstFrameWhoseStateDiffers) {
  SimWorkspace w;
  ASSERT_EQ(
      w.run(kWalkAndPlay, {"--frames", "120", "--record", w.file("run.vrec").string()}).exit_code,
      0);
  const std::string recorded = file_text(w.file("run.vrec"));
  // The first throw (Alt, in frame 20) becomes a jump; its release stays.
  const std::size_t inputs = recorded.find("\ni ") + 3;
  // The search starts behind the "i " that opens the input line, so a capital A earlier in the
  // file is not hit.
  const std::size_t alt = recorded.find('A', inputs);
  std::string changed = recorded;
  // One letter replaces another, so the length of the file and the place of every other input stay
  // the same.
  changed[alt] = 'U';
  write_file(w.file("changed.vrec"), changed);

  const SimRun result = replay(w, "changed.vrec");
  EXPECT_EQ(result.exit_code, 4) << result.err;
  // Line 1 of a state log is its header, line n + 1 frame n.
  const std::vector<std::string> original = lines_of(file_text(w.file("state.jsonl")));
  const std::vector<std::string> replayed = lines_of(file_text(w.file("state2.jsonl")));
  // Index 0 is the header, which is left out of the comparison. From there the index equals the
  // frame number, so `first` can be compared directly with the frame named in the message.
  std::size_t first = 1;
  while (first < original.size() && first < replayed.size() && original[first] == replayed[first]) {
    ++first;
  }
  // A difference only in the log's last line, or none at all, would not count as a frame caught in
  // the middle of play.
  ASSERT_LT(first, original.size() - 1);
  ASSERT_GT(first, 1u);
  const std::string frame = std::to_string(first);
  EXPECT_THAT(result.err,
              HasSubstr("the state differs from the recording at frame " + frame + " ("));
  // The changed input belongs to frame 20, and the 19 frames before it must still match.
  EXPECT_EQ(first, 20u);
  EXPECT_THAT(result.err, HasSubstr("jump_height"));
}

TEST(ReplayTest, AFileThatCannotBeThisDatasReplayIsRefusedAndNothingIsWritten) {
  SimWorkspace w;
  ASSERT_EQ(
      w.run(kWalkAndPlay, {"--frames", "120", "--record", w.file("run.vrec").string()}).exit_code,
      0);
  const std::string good = file_text(w.file("run.vrec"));
  std::filesystem::remove(w.file("state.jsonl"));
  std::filesystem::remove(w.file("tones.jsonl"));
  struct Case {
    std::string name;
    std::string text;  // empty: no file at all
    std::string says;
    std::function<void(const SimWorkspace&)> change_data;
  } cases[] = {
      {"missing", "", "cannot read it", {}},
      {"truncated", good.substr(0, good.size() / 2), "the replay is truncated", {}},
      {"oversized", good + std::string(9u << 20, '\n'), "the replay is too large", {}},
      {"garbled", with_replaced(good, "checks ", "checks x"), "the replay is garbled at line", {}},
      {"unknown version",
       with_replaced(good, "velota-replay 1", "velota-replay 7"),
       "this program plays version 1",
       {}},
      {"a sparse file of 2 GiB", "", "the replay is too large: 2147483648 bytes",
       [](const SimWorkspace& ws) {
         write_file(ws.file("bad.vrec"), "");
         std::filesystem::resize_file(ws.file("bad.vrec"), 2ull << 30);
       }},
      {"carriage returns", with_crlf(good), "lines end in carriage returns", {}},
      {"other data", good, "the replay was recorded with other data",
       [](const SimWorkspace& ws) { write_file(ws.data() / "pal", "1\r\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.text.empty()) write_file(w.file("bad.vrec"), c.text);
    if (c.change_data) c.change_data(w);
    const SimRun result =
        replay(w, "bad.vrec",
               {"--screens", w.file("screens").string(), "--wav", w.file("b.wav").string()});
    EXPECT_EQ(result.exit_code, 5) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("velota-sim: " + w.file("bad.vrec").string() + ": "));
    EXPECT_THAT(result.err, HasSubstr(c.says));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const char* output : {"state2.jsonl", "tones2.jsonl", "screens", "b.wav"}) {
      EXPECT_FALSE(std::filesystem::exists(w.file(output))) << output;
    }
  }
  // Played anyway when asked: the pictures are not part of the game's state.
  const SimRun anyway = replay(w, "bad.vrec", {"--ignore-data-mismatch"});
  EXPECT_EQ(anyway.exit_code, 0) << anyway.err;
  EXPECT_THAT(anyway.err, HasSubstr("warning: "));
}

TEST(ReplayTest, VerifySaysWhetherTheScoreStands) {
  SimWorkspace w;
  ASSERT_EQ(record_defended_game(w, "run.vrec").exit_code, 0);
  const std::string good = file_text(w.file("run.vrec"));
  const std::string best = stated_best(good);
  // A best score of 0 would make the check that follows say little.
  ASSERT_NE(best, "0");

  const SimRun stands = run_sim({"--data", w.data().string(), "--verify", w.file("run.vrec")});
  EXPECT_EQ(stands.exit_code, 0) << stands.err;
  EXPECT_THAT(stands.out, HasSubstr(": the score " + best + " stands (level "));

  // The boast puts a 9 in front of the true score, so 120 would read 9120, while the inputs still
  // play to the old one.
  write_file(w.file("boasted.vrec"), with_best_boasted(good));
  const SimRun boasted = run_sim({"--data", w.data().string(), "--verify", w.file("boasted.vrec")});
  // The verdict goes to standard output in both cases; a script can tell them apart by the exit
  // code, 0 or 4.
  EXPECT_EQ(boasted.exit_code, 4) << boasted.err;
  EXPECT_THAT(boasted.out, HasSubstr(": the score 9" + best + " does not stand: "));
}

TEST(ReplayTest, ARecordingIsWrittenHoweverTheRunEnds) {
  SimWorkspace w;
  std::filesystem::remove(w.data() / "spri");  // a failure reported at start-up
  const SimRun failed = w.run("", {"--record", w.file("run.vrec").string()});
  // A failure the game itself reports is a regular end of the run, so the exit code is still 0.
  EXPECT_EQ(failed.exit_code, 0) << failed.err;
  const std::string text = file_text(w.file("run.vrec"));
  EXPECT_THAT(text, HasSubstr("\nend failure failure 53 frames 0 "));
  // spri is still absent from the workspace, so the replay meets the same failure before its first
  // frame.
  const SimRun replayed = replay(w, "run.vrec");
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
  EXPECT_EQ(replayed.err, failed.err);  // the same failure, said the same way
}

}  // namespace
}  // namespace velota::testing
