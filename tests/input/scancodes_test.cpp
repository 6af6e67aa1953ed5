/*
 * Checks the bytes a key sends in scan code set 1 and the names that lead back to a key. A table
 * pins the exact press and release bytes of chosen keys, then loops over all_keys() test rules
 * across the whole key list, so a key added there is covered without a new row. The name tests
 * work from the other side, with fixed spellings first and then each key looked up by its own
 * key_name().
 */
#include "input/scancodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velota {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty release means the key sends nothing when let go, as in the row for pause.
struct Set1Case {
  Key key;
  Bytes press;
  Bytes release;
};

class Set1BytesTest : public testing::TestWithParam<Set1Case> {};

TEST_P(Set1BytesTest, PressAndReleaseAsThePcKeyboardSendsThem) {
  const Set1Case& c = GetParam();
  EXPECT_EQ(set1_bytes(c.key, true), c.press) << key_name(c.key);
  EXPECT_EQ(set1_bytes(c.key, false), c.release) << key_name(c.key);
}

// Keys that share a code are told apart by the prefix alone: keypad_8 presses as 0x48, up as 0xE0
// 0x48. In print_screen's release the two prefixed codes come in the reverse order of its press.
INSTANTIATE_TEST_SUITE_P(
    Keys, Set1BytesTest,
    testing::Values(
        Set1Case{Key::escape, {0x01}, {0x81}}, Set1Case{Key::digit_1, {0x02}, {0x82}},
        Set1Case{Key::digit_0, {0x0B}, {0x8B}}, Set1Case{Key::p, {0x19}, {0x99}},
        Set1Case{Key::a, {0x1E}, {0x9E}}, Set1Case{Key::m, {0x32}, {0xB2}},
        Set1Case{Key::enter, {0x1C}, {0x9C}}, Set1Case{Key::space, {0x39}, {0xB9}},
        Set1Case{Key::left_shift, {0x2A}, {0xAA}}, Set1Case{Key::right_shift, {0x36}, {0xB6}},
        Set1Case{Key::left_ctrl, {0x1D}, {0x9D}},
        Set1Case{Key::right_ctrl, {0xE0, 0x1D}, {0xE0, 0x9D}},
        Set1Case{Key::left_alt, {0x38}, {0xB8}},
        Set1Case{Key::right_alt, {0xE0, 0x38}, {0xE0, 0xB8}},
        Set1Case{Key::caps_lock, {0x3A}, {0xBA}}, Set1Case{Key::f1, {0x3B}, {0xBB}},
        Set1Case{Key::f10, {0x44}, {0xC4}}, Set1Case{Key::f11, {0x57}, {0xD7}},
        Set1Case{Key::f12, {0x58}, {0xD8}}, Set1Case{Key::num_lock, {0x45}, {0xC5}},
        Set1Case{Key::scroll_lock, {0x46}, {0xC6}}, Set1Case{Key::keypad_8, {0x48}, {0xC8}},
        Set1Case{Key::keypad_4, {0x4B}, {0xCB}}, Set1Case{Key::keypad_multiply, {0x37}, {0xB7}},
        Set1Case{Key::keypad_period, {0x53}, {0xD3}},
        Set1Case{Key::keypad_enter, {0xE0, 0x1C}, {0xE0, 0x9C}},
        Set1Case{Key::keypad_divide, {0xE0, 0x35}, {0xE0, 0xB5}},
        Set1Case{Key::up, {0xE0, 0x48}, {0xE0, 0xC8}},
        Set1Case{Key::down, {0xE0, 0x50}, {0xE0, 0xD0}},
        Set1Case{Key::left, {0xE0, 0x4B}, {0xE0, 0xCB}},
        Set1Case{Key::right, {0xE0, 0x4D}, {0xE0, 0xCD}},
        Set1Case{Key::insert, {0xE0, 0x52}, {0xE0, 0xD2}},
        Set1Case{Key::delete_key, {0xE0, 0x53}, {0xE0, 0xD3}},
        Set1Case{Key::home, {0xE0, 0x47}, {0xE0, 0xC7}},
        Set1Case{Key::end, {0xE0, 0x4F}, {0xE0, 0xCF}},
        Set1Case{Key::page_up, {0xE0, 0x49}, {0xE0, 0xC9}},
        Set1Case{Key::page_down, {0xE0, 0x51}, {0xE0, 0xD1}},
        Set1Case{Key::print_screen, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        Set1Case{Key::pause, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}}));

TEST(Set1Bytes, EveryOrdinaryReleaseIsItsPressWithBit7Set) {
  for (Key key : all_keys()) {
    // These two break the rule below: one releases its codes in another order, the other has no
    // release bytes.
    if (key == Key::print_screen || key == Key::pause) continue;
    Bytes release = set1_bytes(key, true);
    // back() on an empty vector is undefined, so the test has to stop here.
    ASSERT_FALSE(release.empty());
    EXPECT_LT(release.back(), 0x80) << key_name(key);
    // Only the last byte changes, since the prefix has bit 7 set already: 0xE0 0x48 becomes 0xE0
    // 0xC8.
    release.back() |= 0x80;
    EXPECT_EQ(set1_bytes(key, false), release) << key_name(key);
  }
}

TEST(Set1Bytes, NoTwoKeysSendTheSamePress) {
  // Kept as strings: GCC 12 at -O3 warns falsely when a set compares vectors.
  std::set<std::string> seen;
  for (Key key : all_keys()) {
    const Bytes press = set1_bytes(key, true);
    // emplace gives false in second when the same bytes are already in the set, so a failure names
    // the later key.
    EXPECT_TRUE(seen.emplace(press.begin(), press.end()).second) << key_name(key);
  }
}

TEST(KeyByName, TheNamesKeyScriptsUse) {
  EXPECT_EQ(key_by_name("esc"), Key::escape);
  EXPECT_EQ(key_by_name("p"), Key::p);
  EXPECT_EQ(key_by_name("alt"), Key::left_alt);
  EXPECT_EQ(key_by_name("space"), Key::space);
  // The arrows of the cursor block, which arrive behind 0xE0.
  EXPECT_EQ(key_by_name("up"), Key::up);
  EXPECT_EQ(key_by_name("left"), Key::left);
  EXPECT_EQ(key_by_name("right"), Key::right);
}

TEST(KeyByName, CaseAndAliases) {
  EXPECT_EQ(key_by_name("ESC"), Key::escape);
  EXPECT_EQ(key_by_name("Escape"), Key::escape);
  EXPECT_EQ(key_by_name("Space"), Key::space);
  EXPECT_EQ(key_by_name("ralt"), Key::right_alt);
  EXPECT_EQ(key_by_name("kp8"), Key::keypad_8);
  EXPECT_EQ(key_by_name("return"), Key::enter);
}

TEST(KeyByName, UnknownNamesAreRefused) {
  EXPECT_EQ(key_by_name(""), std::nullopt);
  // Near misses must not match: this is only the start of a valid name, and the next one runs on
  // past it.
  EXPECT_EQ(key_by_name("spac"), std::nullopt);
  EXPECT_EQ(key_by_name("spacebar!"), std::nullopt);
  EXPECT_EQ(key_by_name("f13"), std::nullopt);
}

TEST(KeyByName, EveryKeyIsFoundByItsOwnName) {
  std::set<std::string> names;
  for (Key key : all_keys()) {
    // If two keys shared a name, the lookup could give back only one of them.
    EXPECT_TRUE(names.insert(std::string(key_name(key))).second) << key_name(key);
    EXPECT_EQ(key_by_name(key_name(key)), key) << key_name(key);
  }
}

}  // namespace
}  // namespace velota
