/*
 * Holds one table that ties each PC key to the USB usage and the KeyboardEvent.code of its place,
 * and searches it in either direction. Every lookup walks the table from the top and takes the
 * first row that fits, so the order of rows decides the answer where a key has several. A usage of
 * 0 or an empty code means that the row has no such name, and the lookups never treat either as a
 * match.
 */
#include "hosts/common/key_places.h"

#include <array>

namespace velota {

namespace {

// Where a key has two rows, the one whose names should be given out comes first; the later row
// only lets another usage or code find the same key. A new alias therefore belongs below the main
// row of its key.
constexpr auto kPlaces = std::to_array<KeyPlace>({
    {Key::escape, 41, "Escape"},
    {Key::digit_1, 30, "Digit1"},
    {Key::digit_2, 31, "Digit2"},
    {Key::digit_3, 32, "Digit3"},
    {Key::digit_4, 33, "Digit4"},
    {Key::digit_5, 34, "Digit5"},
    {Key::digit_6, 35, "Digit6"},
    {Key::digit_7, 36, "Digit7"},
    {Key::digit_8, 37, "Digit8"},
    {Key::digit_9, 38, "Digit9"},
    {Key::digit_0, 39, "Digit0"},
    {Key::minus, 45, "Minus"},
    {Key::equals, 46, "Equal"},
    {Key::backspace, 42, "Backspace"},
    {Key::tab, 43, "Tab"},
    {Key::q, 20, "KeyQ"},
    {Key::w, 26, "KeyW"},
    {Key::e, 8, "KeyE"},
    {Key::r, 21, "KeyR"},
    {Key::t, 23, "KeyT"},
    {Key::y, 28, "KeyY"},
    {Key::u, 24, "KeyU"},
    {Key::i, 12, "KeyI"},
    {Key::o, 18, "KeyO"},
    {Key::p, 19, "KeyP"},
    {Key::left_bracket, 47, "BracketLeft"},
    {Key::right_bracket, 48, "BracketRight"},
    {Key::enter, 40, "Enter"},
    {Key::left_ctrl, 224, "ControlLeft"},
    {Key::a, 4, "KeyA"},
    {Key::s, 22, "KeyS"},
    {Key::d, 7, "KeyD"},
    {Key::f, 9, "KeyF"},
    {Key::g, 10, "KeyG"},
    {Key::h, 11, "KeyH"},
    {Key::j, 13, "KeyJ"},
    {Key::k, 14, "KeyK"},
    {Key::l, 15, "KeyL"},
    {Key::semicolon, 51, "Semicolon"},
    {Key::apostrophe, 52, "Quote"},
    {Key::grave, 53, "Backquote"},
    {Key::left_shift, 225, "ShiftLeft"},
    {Key::backslash, 49, "Backslash"},
    // The key left of Enter on keyboards outside the US sends the same code.
    {Key::backslash, 50, ""},
    {Key::z, 29, "KeyZ"},
    {Key::x, 27, "KeyX"},
    {Key::c, 6, "KeyC"},
    {Key::v, 25, "KeyV"},
    {Key::b, 5, "KeyB"},
    {Key::n, 17, "KeyN"},
    {Key::m, 16, "KeyM"},
    {Key::comma, 54, "Comma"},
    {Key::period, 55, "Period"},
    {Key::slash, 56, "Slash"},
    {Key::right_shift, 229, "ShiftRight"},
    {Key::left_alt, 226, "AltLeft"},
    {Key::space, 44, "Space"},
    {Key::caps_lock, 57, "CapsLock"},
    {Key::international_backslash, 100, "IntlBackslash"},
    {Key::f1, 58, "F1"},
    {Key::f2, 59, "F2"},
    {Key::f3, 60, "F3"},
    {Key::f4, 61, "F4"},
    {Key::f5, 62, "F5"},
    {Key::f6, 63, "F6"},
    {Key::f7, 64, "F7"},
    {Key::f8, 65, "F8"},
    {Key::f9, 66, "F9"},
    {Key::f10, 67, "F10"},
    {Key::f11, 68, "F11"},
    {Key::f12, 69, "F12"},
    {Key::num_lock, 83, "NumLock"},
    {Key::scroll_lock, 71, "ScrollLock"},
    {Key::keypad_7, 95, "Numpad7"},
    {Key::keypad_8, 96, "Numpad8"},
    {Key::keypad_9, 97, "Numpad9"},
    {Key::keypad_minus, 86, "NumpadSubtract"},
    {Key::keypad_4, 92, "Numpad4"},
    {Key::keypad_5, 93, "Numpad5"},
    {Key::keypad_6, 94, "Numpad6"},
    {Key::keypad_plus, 87, "NumpadAdd"},
    {Key::keypad_1, 89, "Numpad1"},
    {Key::keypad_2, 90, "Numpad2"},
    {Key::keypad_3, 91, "Numpad3"},
    {Key::keypad_0, 98, "Numpad0"},
    {Key::keypad_period, 99, "NumpadDecimal"},
    {Key::keypad_multiply, 85, "NumpadMultiply"},
    {Key::keypad_divide, 84, "NumpadDivide"},
    {Key::keypad_enter, 88, "NumpadEnter"},
    {Key::right_ctrl, 228, "ControlRight"},
    {Key::right_alt, 230, "AltRight"},
    {Key::insert, 73, "Insert"},
    {Key::delete_key, 76, "Delete"},
    {Key::home, 74, "Home"},
    {Key::end, 77, "End"},
    {Key::page_up, 75, "PageUp"},
    {Key::page_down, 78, "PageDown"},
    {Key::up, 82, "ArrowUp"},
    {Key::down, 81, "ArrowDown"},
    {Key::left, 80, "ArrowLeft"},
    {Key::right, 79, "ArrowRight"},
    // Browsers name the Windows keys both ways.
    {Key::left_gui, 227, "MetaLeft"},
    {Key::left_gui, 0, "OSLeft"},
    {Key::right_gui, 231, "MetaRight"},
    {Key::right_gui, 0, "OSRight"},
    {Key::menu, 101, "ContextMenu"},
    {Key::print_screen, 70, "PrintScreen"},
    {Key::pause, 72, "Pause"},
});

}  // namespace

// The table is constant and lives as long as the program, so the span may be kept.
std::span<const KeyPlace> key_places() { return kPlaces; }

std::optional<Key> pc_key_at_usage(int usage) {
  // Without this, usage 0 would match the OSLeft row, which has no usage of its own, and come back
  // as the left Windows key.
  if (usage == 0) return std::nullopt;
  for (const KeyPlace& place : kPlaces) {
    if (place.usage == usage) return place.key;
  }
  return std::nullopt;
}

std::optional<Key> pc_key_at_code(std::string_view code) {
  // An empty code means that a place has none, so it must not find a key by matching a row of that
  // kind.
  if (code.empty()) return std::nullopt;
  for (const KeyPlace& place : kPlaces) {
    if (place.code == code) return place.key;
  }
  return std::nullopt;
}

// The way back from pc_key_at_usage, though not for every usage: 49 and 50 both lead to backslash,
// while backslash leads back to 49 alone, its first row.
int usage_of(Key key) {
  for (const KeyPlace& place : kPlaces) {
    // A row without a usage is passed over rather than ending the search, so a later row of the
    // same key can still supply one.
    if (place.key == key && place.usage != 0) return place.usage;
  }
  return 0;
}

// Gives the left Windows key as "MetaLeft", since that row precedes "OSLeft", although
// pc_key_at_code accepts both.
std::string_view code_of(Key key) {
  for (const KeyPlace& place : kPlaces) {
    if (place.key == key && !place.code.empty()) return place.code;
  }
  return {};
}

}  // namespace velota
