// The browser's keys by KeyboardEvent.code, as the web page reads them.
#include "hosts/web/key_codes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "input/scancodes.h"

namespace velota {
namespace {

// One row of the table: a code string and the exact answer pc_key must give for it. Several rows
// may share a key, as MetaLeft and OSLeft both expect Key::left_gui, so the mapping is many to one
// and can't be turned round to get a single code back from a key.
struct CodeCase {
  // The rows hold string literals, which live for the whole program, so the bare pointer stays
  // valid while GoogleTest copies and keeps the parameters. A pointer into a temporary string
  // would dangle by the time the test body runs.
  const char* code;
  // std::nullopt is an expected answer here, not a row left unchecked: pc_key must come back empty
  // for that code.
  std::optional<Key> key;
};

// The fixture holds no state. It only ties the row type to TEST_P, and each row of the table then
// runs as a test of its own, so one wrong code doesn't hide the result of the others.
class WebKeyCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(WebKeyCodeTest, NamesThePcKeyAtThatPlace) {
  // Two optionals are compared, so an empty result equals only an empty expectation, and a key
  // where none is expected fails as surely as a wrong key. The match must be exact: "KeyP" gives
  // Key::p, while "keyp" and "KeyP " with its trailing space must give nothing, which rules out
  // folding case or trimming in the lookup. The code is streamed out because the row's number
  // alone would not tell which one failed.
  EXPECT_EQ(pc_key(GetParam().code), GetParam().key) << GetParam().code;
}

// The game's keys, the keys either side of a naming trap (left and right,
// main block and keypad, the two names of the Windows keys), and codes
// the PC keyboard has no key for.
INSTANTIATE_TEST_SUITE_P(
    Codes, WebKeyCodeTest,
    testing::Values(CodeCase{"Escape", Key::escape}, CodeCase{"KeyP", Key::p},
                    CodeCase{"AltLeft", Key::left_alt}, CodeCase{"AltRight", Key::right_alt},
                    CodeCase{"Space", Key::space}, CodeCase{"ArrowUp", Key::up},
                    CodeCase{"ArrowLeft", Key::left}, CodeCase{"ArrowRight", Key::right},
                    CodeCase{"Numpad8", Key::keypad_8}, CodeCase{"Enter", Key::enter},
                    CodeCase{"NumpadEnter", Key::keypad_enter},
                    CodeCase{"ControlRight", Key::right_ctrl},
                    CodeCase{"IntlBackslash", Key::international_backslash},
                    CodeCase{"Backslash", Key::backslash}, CodeCase{"Equal", Key::equals},
                    CodeCase{"Quote", Key::apostrophe}, CodeCase{"Backquote", Key::grave},
                    CodeCase{"MetaLeft", Key::left_gui}, CodeCase{"OSLeft", Key::left_gui},
                    CodeCase{"MetaRight", Key::right_gui}, CodeCase{"OSRight", Key::right_gui},
                    CodeCase{"Pause", Key::pause}, CodeCase{"F12", Key::f12},
                    CodeCase{"Fn", std::nullopt}, CodeCase{"F13", std::nullopt},
                    CodeCase{"", std::nullopt}, CodeCase{"keyp", std::nullopt},
                    CodeCase{"KeyP ", std::nullopt}));

// Every key of the PC keyboard can be pressed in the browser: a key
// missing from the table would be a key the game can never see.
TEST(WebKeyCodes, EveryPcKeyHasACode) {
  // Chromium's names for all the places of a full keyboard.
  const std::set<std::string> codes = {"Escape",
                                       "Digit1",
                                       "Digit2",
                                       "Digit3",
                                       "Digit4",
                                       "Digit5",
                                       "Digit6",
                                       "Digit7",
                                       "Digit8",
                                       "Digit9",
                                       "Digit0",
                                       "Minus",
                                       "Equal",
                                       "Backspace",
                                       "Tab",
                                       "KeyQ",
                                       "KeyW",
                                       "KeyE",
                                       "KeyR",
                                       "KeyT",
                                       "KeyY",
                                       "KeyU",
                                       "KeyI",
                                       "KeyO",
                                       "KeyP",
                                       "BracketLeft",
                                       "BracketRight",
                                       "Enter",
                                       "ControlLeft",
                                       "KeyA",
                                       "KeyS",
                                       "KeyD",
                                       "KeyF",
                                       "KeyG",
                                       "KeyH",
                                       "KeyJ",
                                       "KeyK",
                                       "KeyL",
                                       "Semicolon",
                                       "Quote",
                                       "Backquote",
                                       "ShiftLeft",
                                       "Backslash",
                                       "KeyZ",
                                       "KeyX",
                                       "KeyC",
                                       "KeyV",
                                       "KeyB",
                                       "KeyN",
                                       "KeyM",
                                       "Comma",
                                       "Period",
                                       "Slash",
                                       "ShiftRight",
                                       "AltLeft",
                                       "Space",
                                       "CapsLock",
                                       "IntlBackslash",
                                       "F1",
                                       "F2",
                                       "F3",
                                       "F4",
                                       "F5",
                                       "F6",
                                       "F7",
                                       "F8",
                                       "F9",
                                       "F10",
                                       "F11",
                                       "F12",
                                       "NumLock",
                                       "ScrollLock",
                                       "Numpad7",
                                       "Numpad8",
                                       "Numpad9",
                                       "NumpadSubtract",
                                       "Numpad4",
                                       "Numpad5",
                                       "Numpad6",
                                       "NumpadAdd",
                                       "Numpad1",
                                       "Numpad2",
                                       "Numpad3",
                                       "Numpad0",
                                       "NumpadDecimal",
                                       "NumpadMultiply",
                                       "NumpadDivide",
                                       "NumpadEnter",
                                       "ControlRight",
                                       "AltRight",
                                       "Insert",
                                       "Delete",
                                       "Home",
                                       "End",
                                       "PageUp",
                                       "PageDown",
                                       "ArrowUp",
                                       "ArrowDown",
                                       "ArrowLeft",
                                       "ArrowRight",
                                       "MetaLeft",
                                       "MetaRight",
                                       "ContextMenu",
                                       "PrintScreen",
                                       "Pause"};
  // pc_key only goes from code to key, so the test runs it over all the codes and gathers the keys
  // that come out. Being a set, it takes a key reached by two codes once.
  std::set<Key> reached;
  for (const std::string& code : codes) {
    // A code with no key is passed over here without failing, and the dereference happens only
    // when there is a value. What counts is the keys reached, so a name missing from the lookup
    // shows up below as the key it should have led to.
    if (const std::optional<Key> key = pc_key(code)) reached.insert(*key);
  }
  // The walk is over all_keys() and not over what was reached, so a key newly added there fails
  // until some code in the list above leads to it.
  for (const Key key : all_keys()) {
    // A set's count is 0 or 1, so this asks whether the key was reached at all. EXPECT lets the
    // loop go on, and one run names every key without a code.
    EXPECT_TRUE(reached.count(key) == 1) << key_name(key) << " has no code";
  }
}

// The browser keeps its own actions for every key but the game's: F5
// still reloads, Tab still moves on; the arrows, Space and Alt do not
// scroll or open a menu.
TEST(WebKeyCodes, OnlyTheGamesKeysLoseTheirBrowserAction) {
  for (const Key key : all_keys()) {
    // The expected set is spelled out here, independent of game_reads, so a change to the game's
    // keys has to be made in both places. Of the arrows only up, left and right belong, with
    // keypad 8, 4 and 6 beside them. Key::f12, for example, matches none of the comparisons and so
    // expects false.
    const bool game_key = key == Key::escape || key == Key::p || key == Key::left_alt ||
                          key == Key::right_alt || key == Key::space || key == Key::up ||
                          key == Key::left || key == Key::right || key == Key::keypad_8 ||
                          key == Key::keypad_4 || key == Key::keypad_6;
    // Comparing the two bools checks both directions: a listed key that game_reads denies fails,
    // and so does an unlisted key that it claims.
    EXPECT_EQ(game_reads(key), game_key) << key_name(key);
  }
}

}  // namespace
}  // namespace velota
