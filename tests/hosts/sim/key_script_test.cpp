// The runner's key scripts: parsing, the keys held per frame, and the
// keyboard bytes that move from one frame's keys to the next.
#include "hosts/sim/key_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/sim/bad_input.h"

namespace velota::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Keeps the order held_at gives, so the ElementsAre checks below test the ordering as well as the
// set of keys.
std::vector<std::string> names_at(const KeyScript& script, int frame) {
  std::vector<std::string> names;
  for (const ScriptKey& key : script.held_at(frame)) names.push_back(key.name);
  return names;
}

TEST(KeyScriptTest, LinesHoldTheirKeysOverTheirFrames) {
  // The text mixes comments, a blank line, a CRLF ending, leading spaces and upper case, none of
  // which may change the keys read.
  const KeyScript script = KeyScript::parse(
      "# walk right, then jump and throw\n"
      "\n"
      "2-4 right\r\n"
      "  3   UP alt   # both at once\n"
      "10 57\n",
      "keys.txt");
  // Only lines that hold keys count, so the comment line and the blank line are left out.
  ASSERT_EQ(script.line_count(), 3);
  // A line gives one hold for each of its keys: right, then up and alt, then 57. No key repeats,
  // so keys() has four entries too.
  EXPECT_EQ(script.holds().size(), 4u);
  EXPECT_EQ(script.keys().size(), 4u);
  EXPECT_THAT(names_at(script, 1), ElementsAre());
  EXPECT_THAT(names_at(script, 2), ElementsAre("right"));
  // Held keys come ordered by id: the raw scan code first, then named keys in Key order.
  EXPECT_THAT(names_at(script, 3), ElementsAre("alt", "up", "right"));
  EXPECT_THAT(names_at(script, 4), ElementsAre("right"));
  EXPECT_THAT(names_at(script, 5), ElementsAre());
  EXPECT_THAT(names_at(script, 10), ElementsAre("57"));
}

TEST(KeyScriptTest, OverlappingLinesHoldTheUnionOfTheirKeys) {
  // Space is on both lines but must be listed once in frames 5 and 6, and the end of the second
  // line must not let it go in frame 7.
  const KeyScript script = KeyScript::parse("1-10 space\n5-6 space left\n", "k");
  EXPECT_THAT(names_at(script, 4), ElementsAre("space"));
  EXPECT_THAT(names_at(script, 5), ElementsAre("space", "left"));
  EXPECT_THAT(names_at(script, 7), ElementsAre("space"));
}

TEST(KeyScriptTest, KeysSendTheirSetOneBytes) {
  // A release is the press with 0x80 added to its last byte, while the 0xE0 prefix stays as it is:
  // 0xE0 0x48 becomes 0xE0 0xC8. Numeric words are decimal, so 72 is 0x48 and 127 is 0x7F,
  // released as 0xFF.
  struct Case {
    const char* word;
    Bytes press, release;
  } cases[] = {
      {"esc", {0x01}, {0x81}},
      {"p", {0x19}, {0x99}},
      {"alt", {0x38}, {0xB8}},  // left Alt
      {"space", {0x39}, {0xB9}},
      {"up", {0xE0, 0x48}, {0xE0, 0xC8}},  // the cursor block, not the keypad
      {"left", {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"right", {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"72", {0x48}, {0xC8}},  // a scan code goes without a prefix
      {"1", {0x01}, {0x81}},
      {"127", {0x7F}, {0xFF}},
  };
  for (const Case& c : cases) {
    const ScriptKey key = parse_script_key(c.word);
    EXPECT_EQ(key.press, c.press) << c.word;
    EXPECT_EQ(key.release, c.release) << c.word;
  }
}

TEST(KeyScriptTest, BadLinesAreNamedByFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1-3 right\nfoo left\n", "keys.txt:2: bad frame range 'foo'"},
      {"0 left\n", "keys.txt:1: bad frame range '0'"},
      {"5-3 left\n", "keys.txt:1: frame range '5-3' ends before it starts"},
      {"1- left\n", "keys.txt:1: bad frame range '1-'"},
      {"-2 left\n", "keys.txt:1: bad frame range '-2'"},
      {"\n\n3\n", "keys.txt:3: no keys after the frames"},
      {"3 jump\n", "keys.txt:1: unknown key 'jump'"},
      {"3 128\n", "keys.txt:1: scan code '128' is not in 1..127"},
      {"3 0\n", "keys.txt:1: scan code '0' is not in 1..127"},
      {"3 12x\n", "keys.txt:1: scan code '12x' is not in 1..127"},
  };
  for (const Case& c : cases) {
    try {
      KeyScript::parse(c.text, "keys.txt");
      // Reached only when parse accepts the text. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BadInput& bad) {
      // Matches a part of the message, so what() may carry more text around it.
      EXPECT_THAT(bad.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

TEST(KeyFeedTest, SendsReleasesThenPressesWhereTheKeysChange) {
  const KeyScript script = KeyScript::parse("2-3 right\n3-4 up 57\n6 right\n", "k");
  // The feed remembers which keys are down between calls, so the calls below depend on their
  // order: each returns just the changes since the one before.
  KeyFeed feed(script);
  EXPECT_THAT(feed.bytes_for(1), ElementsAre());
  EXPECT_THAT(feed.bytes_for(2), ElementsAre(0xE0, 0x4D));
  // Both keys go down in frame 3 in id order, so raw code 57 (0x39) comes before up, although the
  // script names up first.
  EXPECT_THAT(feed.bytes_for(3), ElementsAre(0x39, 0xE0, 0x48));  // right stays down
  EXPECT_THAT(feed.bytes_for(4), ElementsAre(0xE0, 0xCD));        // right goes up
  EXPECT_THAT(feed.bytes_for(5), ElementsAre(0xB9, 0xE0, 0xC8));
  // Right was released in frame 4, so holding it again needs a new press.
  EXPECT_THAT(feed.bytes_for(6), ElementsAre(0xE0, 0x4D));
  EXPECT_THAT(feed.bytes_for(7), ElementsAre(0xE0, 0xCD));
  EXPECT_THAT(feed.bytes_for(8), ElementsAre());
}

TEST(KeyFeedTest, AKeyHeldByOverlappingLinesStaysDownUntilTheLastEnds) {
  const KeyScript script = KeyScript::parse("1-4 left\n3-6 left\n", "k");
  KeyFeed feed(script);
  EXPECT_THAT(feed.bytes_for(1), ElementsAre(0xE0, 0x4B));
  // The second line starts in frame 3 and the first ends after frame 4, yet neither sends a byte,
  // because left is held throughout.
  for (int frame = 2; frame <= 6; ++frame) EXPECT_THAT(feed.bytes_for(frame), ElementsAre());
  EXPECT_THAT(feed.bytes_for(7), ElementsAre(0xE0, 0xCB));
}

TEST(KeyFeedTest, FramesWithoutAHookCallCatchUp) {
  // A frame the feed is not asked about still counts: asking for frame 5
  // straight after frame 1 gives the keys of frame 5.
  const KeyScript script = KeyScript::parse("1-2 p\n3-9 space\n", "k");
  KeyFeed feed(script);
  EXPECT_THAT(feed.bytes_for(1), ElementsAre(0x19));
  // Frame 5 is compared with the keys down after frame 1: p has ended, so its release 0x99 goes
  // first, then the press of space, 0x39, which the script began in frame 3.
  EXPECT_THAT(feed.bytes_for(5), ElementsAre(0x99, 0x39));
}

}  // namespace
}  // namespace velota::sim
