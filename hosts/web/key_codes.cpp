/*
 * Translates the browser's key names into PC keys, and tells which PC keys the game itself uses.
 * The two questions have separate tables: a browser event is first looked up by name, and the key
 * found can then be put to game_reads. A key missing from the second table is still translated.
 * Both tables are compile-time constants and the functions keep no state, so they can be called in
 * any order.
 */
#include "hosts/web/key_codes.h"

#include <array>
#include <utility>

namespace velota {

namespace {

// One row for each browser name, not for each key: several names may lead to one key, as MetaLeft
// and OSLeft do. The names are distinct, so the order of rows does not change a result, and the
// array takes its size from the list, so a new row needs no count changed.
constexpr auto kCodes = std::to_array<std::pair<std::string_view, Key>>({
    {"Escape", Key::escape},
    {"Digit1", Key::digit_1},
    {"Digit2", Key::digit_2},
    {"Digit3", Key::digit_3},
    {"Digit4", Key::digit_4},
    {"Digit5", Key::digit_5},
    {"Digit6", Key::digit_6},
    {"Digit7", Key::digit_7},
    {"Digit8", Key::digit_8},
    {"Digit9", Key::digit_9},
    {"Digit0", Key::digit_0},
    {"Minus", Key::minus},
    {"Equal", Key::equals},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"KeyQ", Key::q},
    {"KeyW", Key::w},
    {"KeyE", Key::e},
    {"KeyR", Key::r},
    {"KeyT", Key::t},
    {"KeyY", Key::y},
    {"KeyU", Key::u},
    {"KeyI", Key::i},
    {"KeyO", Key::o},
    {"KeyP", Key::p},
    {"BracketLeft", Key::left_bracket},
    {"BracketRight", Key::right_bracket},
    {"Enter", Key::enter},
    {"ControlLeft", Key::left_ctrl},
    {"KeyA", Key::a},
    {"KeyS", Key::s},
    {"KeyD", Key::d},
    {"KeyF", Key::f},
    {"KeyG", Key::g},
    {"KeyH", Key::h},
    {"KeyJ", Key::j},
    {"KeyK", Key::k},
    {"KeyL", Key::l},
    {"Semicolon", Key::semicolon},
    {"Quote", Key::apostrophe},
    {"Backquote", Key::grave},
    {"ShiftLeft", Key::left_shift},
    {"Backslash", Key::backslash},
    {"KeyZ", Key::z},
    {"KeyX", Key::x},
    {"KeyC", Key::c},
    {"KeyV", Key::v},
    {"KeyB", Key::b},
    {"KeyN", Key::n},
    {"KeyM", Key::m},
    {"Comma", Key::comma},
    {"Period", Key::period},
    {"Slash", Key::slash},
    {"ShiftRight", Key::right_shift},
    {"AltLeft", Key::left_alt},
    {"Space", Key::space},
    {"CapsLock", Key::caps_lock},
    {"IntlBackslash", Key::international_backslash},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"NumLock", Key::num_lock},
    {"ScrollLock", Key::scroll_lock},
    {"Numpad7", Key::keypad_7},
    {"Numpad8", Key::keypad_8},
    {"Numpad9", Key::keypad_9},
    {"NumpadSubtract", Key::keypad_minus},
    {"Numpad4", Key::keypad_4},
    {"Numpad5", Key::keypad_5},
    {"Numpad6", Key::keypad_6},
    {"NumpadAdd", Key::keypad_plus},
    {"Numpad1", Key::keypad_1},
    {"Numpad2", Key::keypad_2},
    {"Numpad3", Key::keypad_3},
    {"Numpad0", Key::keypad_0},
    {"NumpadDecimal", Key::keypad_period},
    {"NumpadMultiply", Key::keypad_multiply},
    {"NumpadDivide", Key::keypad_divide},
    {"NumpadEnter", Key::keypad_enter},
    {"ControlRight", Key::right_ctrl},
    {"AltRight", Key::right_alt},
    {"Insert", Key::insert},
    {"Delete", Key::delete_key},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    // Browsers name the Windows keys both ways.
    {"MetaLeft", Key::left_gui},
    {"OSLeft", Key::left_gui},
    {"MetaRight", Key::right_gui},
    {"OSRight", Key::right_gui},
    {"ContextMenu", Key::menu},
    {"PrintScreen", Key::print_screen},
    {"Pause", Key::pause},
});

// Listed by key, so both spellings of a browser name would be covered by one entry. The left and
// right Alt keys are separate values and need an entry each, as do an arrow and its keypad twin. A
// key added here is reached from a browser name only if the table above has a row for it.
constexpr auto kGameKeys = std::to_array<Key>({Key::escape, Key::p, Key::left_alt, Key::right_alt,
                                               Key::space, Key::up, Key::left, Key::right,
                                               // The keypad arrows send the same codes.
                                               Key::keypad_8, Key::keypad_4, Key::keypad_6});

}  // namespace

std::optional<Key> pc_key_for_code(std::string_view code) {
  for (const auto& [name, key] : kCodes) {
    // The whole name must match, including its case and length: "F1" does not stop at "F10", and
    // "keyp" finds nothing where "KeyP" gives Key::p.
    if (name == code) return key;
  }
  // An empty or unlisted name ends here, so callers must check for a value before using the key.
  return std::nullopt;
}

// Takes the translated key, not the browser's name: "Numpad8" becomes keypad_8 and gives true,
// while "ArrowDown" becomes Key::down, which is not in the list, and gives false.
bool game_reads(Key key) {
  for (const Key k : kGameKeys) {
    if (k == key) return true;
  }
  return false;
}

}  // namespace velota
