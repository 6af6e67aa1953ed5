// The game's actions and the key map: the defaults tell the game exactly
// the keys at their places, a key given to an action is its PC key, a key
// its action lost tells the game nothing, two places holding one key let it
// go with the last, and the names of a settings value.
#include "hosts/common/key_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "hosts/common/key_settings.h"

namespace velota {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(KeyActions, TheDefaultsTellEveryKeyAsItIs) {
  const KeyMap defaults;
  for (const Key key : all_keys()) {
    EXPECT_THAT(defaults.keys_at(key), ElementsAre(key)) << key_name(key);
  }
  for (const Action action : all_actions()) {
    EXPECT_EQ(action_by_name(action_name(action)), action);
    EXPECT_TRUE(game_reads(action_key(action)));
  }
}

TEST(KeyActions, AKeyGivenToAnActionIsItsPcKey) {
  KeyMap map;
  EXPECT_THAT(map.set_keys(Action::jump, {Key::w}), IsEmpty());
  EXPECT_THAT(map.keys_at(Key::w), ElementsAre(Key::up));
  // Up and the keypad's 8 jumped; now they tell the game nothing.
  EXPECT_THAT(map.keys_at(Key::up), IsEmpty());
  EXPECT_THAT(map.keys_at(Key::keypad_8), IsEmpty());
  // A key the game does not read goes on as itself.
  EXPECT_THAT(map.keys_at(Key::q), ElementsAre(Key::q));
  // Taken from throw, which keeps the right Alt: that reaches throw's entry
  // as itself, and the left Alt now sends Up.
  using Taken = std::pair<Key, Action>;
  EXPECT_THAT(map.set_keys(Action::jump, {Key::left_alt, Key::left_alt}),
              ElementsAre(Taken{Key::left_alt, Action::throw_bomb}));
  EXPECT_THAT(map.keys(Action::jump), ElementsAre(Key::left_alt));
  EXPECT_THAT(map.keys(Action::throw_bomb), ElementsAre(Key::right_alt));
  EXPECT_THAT(map.keys_at(Key::left_alt), ElementsAre(Key::up));
  EXPECT_THAT(map.keys_at(Key::right_alt), ElementsAre(Key::right_alt));
  // Go-on shares: one key holds both where each is read.
  EXPECT_THAT(map.set_keys(Action::go_on, {Key::left_alt}), IsEmpty());
  EXPECT_THAT(map.keys_at(Key::left_alt), ElementsAre(Key::up, Key::space));
}

TEST(KeyActions, TwoPlacesHoldingOneKeyLetItGoWithTheLast) {
  KeyMap map;
  map.set_keys(Action::jump, {Key::w, Key::up});
  MappedKeyboard keyboard(map);
  using C = KeyChange;
  EXPECT_THAT(keyboard.place(Key::w, true), ElementsAre(C{Key::up, true}));
  EXPECT_THAT(keyboard.place(Key::up, true), IsEmpty());
  EXPECT_THAT(keyboard.place(Key::w, true), IsEmpty()) << "a repeat";
  EXPECT_THAT(keyboard.place(Key::w, false), IsEmpty());
  EXPECT_THAT(keyboard.place(Key::up, false), ElementsAre(C{Key::up, false}));
  EXPECT_THAT(keyboard.place(Key::up, false), IsEmpty()) << "never down";
  keyboard.place(Key::w, true);
  keyboard.forget();
  EXPECT_THAT(keyboard.place(Key::w, false), IsEmpty()) << "let go by the host";
}

TEST(KeySettings, AValueNamesItsKeysAtItsCommas) {
  struct Case {
    std::string_view value;
    std::vector<std::string_view> names;
  };
  const std::vector<Case> cases = {
      {"", {}},      {"W", {"W"}},         {" Left Ctrl ,Right Alt ", {"Left Ctrl", "Right Alt"}},
      {",", {","}},  {"W, ,", {"W", ","}}, {",, W", {",", "W"}},
      {"W,", {"W"}}, {"W,,X", {"W", "X"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(value_names(c.value), ElementsAreArray(c.names)) << c.value;
  }
}

}  // namespace
}  // namespace velota
