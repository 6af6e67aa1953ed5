// The replay file: what is written reads back the same, and every kind of
// file that is not a replay of ours is refused with a plain reason.
#include "hosts/common/replay/replay_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velota {
namespace {

using ::testing::HasSubstr;

// Leaves byte, late, reason and thrown at their defaults. sample() fills in the ones its inputs
// need, so the comparison after reading covers each of them.
ReplayInput input(std::int64_t step, ReplayInput::Kind kind) {
  ReplayInput in;
  in.step = step;
  in.kind = kind;
  return in;
}

// The well-formed replay that the tests below write out and then alter as text. Its parts have to
// agree for it to be read: 130 checks for 130 frames, fields in frame order, and a last input at
// step 301, within the 302 steps. The refusal cases search for these very values, so a change here
// needs a change there.
Replay sample() {
  Replay replay;
  replay.program = "0.1.0";
  replay.data = "0123456789abcdef";
  replay.start_ns = 43'200'000'000'000;
  for (const std::uint8_t byte : {0x4D, 0xCD, 0xE0, 0x48, 0x2A, 0x00, 0xFF}) {
    // The size is taken before the push, so the seven bytes fall on steps 0, 37, 74 and so on up
    // to 222. In the text each step is the distance from the input before: the first is a bare R,
    // the next 37r.
    ReplayInput in = input(static_cast<std::int64_t>(replay.inputs.size()) * 37, {});
    in.byte = byte;
    replay.inputs.push_back(in);
  }
  // This input and the next share step 300, so their order has to survive without a step to tell
  // them apart.
  replay.inputs.push_back(input(300, ReplayInput::Kind::early));
  ReplayInput late = input(300, ReplayInput::Kind::jump);
  late.late = 1'234'567'890;
  replay.inputs.push_back(late);
  ReplayInput closed = input(301, ReplayInput::Kind::host_end);
  closed.reason = EndReason::closed;
  closed.thrown = true;
  replay.inputs.push_back(closed);
  // One character for each frame. Frame 1 takes index 1, so the text begins z09-_A, which the bad
  // checkpoint case looks for.
  for (int frame = 1; frame <= 130; ++frame) replay.checks += "Az09-_"[frame % 6];
  replay.fields = {{32, "ABCDEFGHIJKLMNOPQRST"}, {130, "abcdefghijklmnopqrs_"}};
  replay.end = {EndReason::closed, 0, 130, 302, 150, 2, 410, 2};
  return replay;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
  const Replay replay = sample();
  const std::string text = write_replay(replay);
  // A refused text gives an empty optional, which equals no replay, so this fails on a refusal as
  // well as on a difference.
  EXPECT_EQ(read_replay(text), replay);
  EXPECT_THAT(text, ::testing::StartsWith("velota-replay 1\nprogram 0.1.0\n"));
  // The keys the game reads are one letter each, the others two hex digits.
  EXPECT_THAT(text, HasSubstr("i R37r37X37U37h2a37h0037hff"));

  Replay empty;
  empty.program = "x";
  empty.data = "ffffffffffffffff";
  EXPECT_EQ(read_replay(write_replay(empty)), empty);
}

TEST(ReplayFormat, TheStartTimeOfDayKeepsItsNanoseconds) {
  for (const double seconds : {0.0, 43200.0, 3600.5, 86399.99, 12345.678901234}) {
    // Nanoseconds are compared after a first conversion, because a decimal such as 86399.99 has no
    // exact double.
    EXPECT_EQ(start_ns_of(seconds_of(start_ns_of(seconds))), start_ns_of(seconds)) << seconds;
  }
}

TEST(ReplayFormat, WhatIsNotAReplayOfOursIsRefusedPlainly) {
  const std::string good = write_replay(sample());
  // Changes the first match only, in a copy. Text that is not found makes std::string::replace
  // throw, so a pattern gone stale cannot pass unnoticed.
  const auto replace = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string name;
    std::string text;
    std::string says;
  };
  // Text put before the checks lengthens the line of inputs: 12 is a distance with no kind after
  // it, h4 a byte with one hex digit. Frame 30 would follow frame 32, and 100 steps would end
  // before the input at 301.
  const std::vector<Case> cases = {
      {"empty", "", "empty"},
      {"another file", "P1\n1 1\n0\n", "not a replay"},
      {"cut in the inputs", good.substr(0, good.find("checks")), "truncated"},
      {"cut in a line", good.substr(0, good.size() - 3), "truncated"},
      {"cut after the checkpoints", good.substr(0, good.find("end ")), "truncated"},
      {"too large", good + std::string(kMostReplayBytes, ' '), "too large"},
      {"unknown version", replace("velota-replay 1", "velota-replay 2"), "version '2'"},
      {"no version", replace("velota-replay 1", "velota-replay"), "not a replay"},
      {"bad fingerprint", replace("0123456789abcdef", "0123456789abcdeg"), "fingerprint"},
      {"start past midnight", replace("start 43200000000000", "start 86400000000000"), "too large"},
      {"unknown input", replace("i R37r", "i R37!"), "'!' is not an input"},
      {"input without kind", replace("\nchecks", "12\nchecks"), "without its kind"},
      {"short byte", replace("\nchecks", "h4\nchecks"), "byte ends short"},
      {"fewer inputs", replace("inputs 10", "inputs 11"), "garbled"},
      {"more inputs", replace("inputs 10", "inputs 9"), "more inputs"},
      {"bad checkpoint", replace("c z09", "c z*9"), "checkpoint"},
      {"fields out of order", replace("f 130", "f 30"), "frame order"},
      {"short field digests", replace("abcdefghijklmnopqrs_", "abc"), "20 characters"},
      {"unknown end", replace("end closed", "end lost"), "'lost' is not an end"},
      {"frames disagree", replace("frames 130", "frames 129"), "disagree"},
      {"input after the end", replace("steps 302", "steps 100"), "after the last step"},
      {"trailing text", good + "more\n", "after the end record"},
      {"carriage returns", replace("program 0.1.0\n", "program 0.1.0\r\n"), "plain text"},
      {"carriage returns from the first line", replace("velota-replay 1\n", "velota-replay 1\r\n"),
       "carriage returns"},
      {"steps a player would play for ever", replace("steps 302", "steps 999999999999999999"),
       "steps are more than 130 frames take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string refused;
    EXPECT_FALSE(read_replay(c.text, &refused)) << "read";
    EXPECT_THAT(refused, HasSubstr(c.says));
  }
}

TEST(ReplayFormat, TheStepsMayBeAsManyAsTheFramesAllowAndNoMore) {
  Replay replay = sample();
  // The limit allows one frame's steps beyond the 130 frames recorded.
  const std::int64_t most = kMostStepsPerFrame * (130 + 1);
  replay.end.steps = most;
  EXPECT_EQ(read_replay(write_replay(replay)).value().end.steps, most);
  replay.end.steps = most + 1;
  EXPECT_FALSE(read_replay(write_replay(replay)));
}

// A host ends a game by closing it (a window, a signal) or by giving up on a
// wait; how the game itself ended is what the replay must reach, so an end
// of the game's own recorded as the host's is a forgery.
TEST(ReplayFormat, AnEndRecordedAsTheHostsIsOnlyOneAHostMakes) {
  const std::string good = write_replay(sample());
  // The host end is the sample's last input, so a line break follows it. The first digit is the
  // reason, the second whether it was thrown: closed and thrown gives e41.
  ASSERT_NE(good.find("e41\n"), std::string::npos);
  struct Case {
    const char* end;
    bool read;
  } cases[] = {{"e41", true},  {"e40", true},  {"e51", true},  {"e00", false}, {"e01", false},
               {"e10", false}, {"e11", false}, {"e20", false}, {"e30", false}, {"e50", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    std::string text = good;
    text.replace(text.find("e41\n"), 3, c.end);
    std::string refused;
    EXPECT_EQ(read_replay(text, &refused).has_value(), c.read) << refused;
    if (!c.read) {
      EXPECT_THAT(refused, HasSubstr("not one a host makes"));
    }
  }
}

}  // namespace
}  // namespace velota
