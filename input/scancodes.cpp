/*
 * Translates a keyboard key into the scan code bytes of its press or release, and key names into
 * keys and back. One constant table, kKeys, holds a row for each key; the byte and name functions
 * reach a row by using the Key value as its index, while a search by name walks the rows and then
 * a short list of aliases. That index is sound only while rows and enumerators agree in order,
 * which a compile-time check enforces. Nothing here changes at run time, so no call depends on an
 * earlier one.
 */
#include "input/scancodes.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velota {
namespace {

// The shape of a key's byte sequence, which set1_bytes switches on. Plain and extended build their
// bytes from the row's make code; the other two have fixed sequences written out there.
enum class Sequence { plain, extended, print_screen, pause };

struct KeyInfo {
  Key key;
  std::string_view name;
  // Without any 0xE0 prefix, and below 0x80 so that the release bit is free. It is not unique:
  // 0x1C is both enter and keypad_enter, told apart only by the sequence.
  std::uint8_t make;
  Sequence sequence;
};

constexpr Sequence P = Sequence::plain;
constexpr Sequence X = Sequence::extended;

// One row per Key, in declaration order (checked below).
constexpr std::array kKeys = {
    KeyInfo{Key::escape, "esc", 0x01, P},
    KeyInfo{Key::digit_1, "1", 0x02, P},
    KeyInfo{Key::digit_2, "2", 0x03, P},
    KeyInfo{Key::digit_3, "3", 0x04, P},
    KeyInfo{Key::digit_4, "4", 0x05, P},
    KeyInfo{Key::digit_5, "5", 0x06, P},
    KeyInfo{Key::digit_6, "6", 0x07, P},
    KeyInfo{Key::digit_7, "7", 0x08, P},
    KeyInfo{Key::digit_8, "8", 0x09, P},
    KeyInfo{Key::digit_9, "9", 0x0A, P},
    KeyInfo{Key::digit_0, "0", 0x0B, P},
    KeyInfo{Key::minus, "minus", 0x0C, P},
    KeyInfo{Key::equals, "equals", 0x0D, P},
    KeyInfo{Key::backspace, "backspace", 0x0E, P},
    KeyInfo{Key::tab, "tab", 0x0F, P},
    KeyInfo{Key::q, "q", 0x10, P},
    KeyInfo{Key::w, "w", 0x11, P},
    KeyInfo{Key::e, "e", 0x12, P},
    KeyInfo{Key::r, "r", 0x13, P},
    KeyInfo{Key::t, "t", 0x14, P},
    KeyInfo{Key::y, "y", 0x15, P},
    KeyInfo{Key::u, "u", 0x16, P},
    KeyInfo{Key::i, "i", 0x17, P},
    KeyInfo{Key::o, "o", 0x18, P},
    KeyInfo{Key::p, "p", 0x19, P},
    KeyInfo{Key::left_bracket, "leftbracket", 0x1A, P},
    KeyInfo{Key::right_bracket, "rightbracket", 0x1B, P},
    KeyInfo{Key::enter, "enter", 0x1C, P},
    KeyInfo{Key::left_ctrl, "ctrl", 0x1D, P},
    KeyInfo{Key::a, "a", 0x1E, P},
    KeyInfo{Key::s, "s", 0x1F, P},
    KeyInfo{Key::d, "d", 0x20, P},
    KeyInfo{Key::f, "f", 0x21, P},
    KeyInfo{Key::g, "g", 0x22, P},
    KeyInfo{Key::h, "h", 0x23, P},
    KeyInfo{Key::j, "j", 0x24, P},
    KeyInfo{Key::k, "k", 0x25, P},
    KeyInfo{Key::l, "l", 0x26, P},
    KeyInfo{Key::semicolon, "semicolon", 0x27, P},
    KeyInfo{Key::apostrophe, "apostrophe", 0x28, P},
    KeyInfo{Key::grave, "grave", 0x29, P},
    KeyInfo{Key::left_shift, "shift", 0x2A, P},
    KeyInfo{Key::backslash, "backslash", 0x2B, P},
    KeyInfo{Key::z, "z", 0x2C, P},
    KeyInfo{Key::x, "x", 0x2D, P},
    KeyInfo{Key::c, "c", 0x2E, P},
    KeyInfo{Key::v, "v", 0x2F, P},
    KeyInfo{Key::b, "b", 0x30, P},
    KeyInfo{Key::n, "n", 0x31, P},
    KeyInfo{Key::m, "m", 0x32, P},
    KeyInfo{Key::comma, "comma", 0x33, P},
    KeyInfo{Key::period, "period", 0x34, P},
    KeyInfo{Key::slash, "slash", 0x35, P},
    KeyInfo{Key::right_shift, "rshift", 0x36, P},
    KeyInfo{Key::left_alt, "alt", 0x38, P},
    KeyInfo{Key::space, "space", 0x39, P},
    KeyInfo{Key::caps_lock, "capslock", 0x3A, P},
    KeyInfo{Key::international_backslash, "intlbackslash", 0x56, P},
    KeyInfo{Key::f1, "f1", 0x3B, P},
    KeyInfo{Key::f2, "f2", 0x3C, P},
    KeyInfo{Key::f3, "f3", 0x3D, P},
    KeyInfo{Key::f4, "f4", 0x3E, P},
    KeyInfo{Key::f5, "f5", 0x3F, P},
    KeyInfo{Key::f6, "f6", 0x40, P},
    KeyInfo{Key::f7, "f7", 0x41, P},
    KeyInfo{Key::f8, "f8", 0x42, P},
    KeyInfo{Key::f9, "f9", 0x43, P},
    KeyInfo{Key::f10, "f10", 0x44, P},
    KeyInfo{Key::f11, "f11", 0x57, P},
    KeyInfo{Key::f12, "f12", 0x58, P},
    KeyInfo{Key::num_lock, "numlock", 0x45, P},
    KeyInfo{Key::scroll_lock, "scrolllock", 0x46, P},
    KeyInfo{Key::keypad_7, "kp7", 0x47, P},
    KeyInfo{Key::keypad_8, "kp8", 0x48, P},
    KeyInfo{Key::keypad_9, "kp9", 0x49, P},
    KeyInfo{Key::keypad_minus, "kpminus", 0x4A, P},
    KeyInfo{Key::keypad_4, "kp4", 0x4B, P},
    KeyInfo{Key::keypad_5, "kp5", 0x4C, P},
    KeyInfo{Key::keypad_6, "kp6", 0x4D, P},
    KeyInfo{Key::keypad_plus, "kpplus", 0x4E, P},
    KeyInfo{Key::keypad_1, "kp1", 0x4F, P},
    KeyInfo{Key::keypad_2, "kp2", 0x50, P},
    KeyInfo{Key::keypad_3, "kp3", 0x51, P},
    KeyInfo{Key::keypad_0, "kp0", 0x52, P},
    KeyInfo{Key::keypad_period, "kpperiod", 0x53, P},
    KeyInfo{Key::keypad_multiply, "kpmultiply", 0x37, P},
    KeyInfo{Key::keypad_divide, "kpdivide", 0x35, X},
    KeyInfo{Key::keypad_enter, "kpenter", 0x1C, X},
    KeyInfo{Key::right_ctrl, "rctrl", 0x1D, X},
    KeyInfo{Key::right_alt, "ralt", 0x38, X},
    KeyInfo{Key::insert, "insert", 0x52, X},
    KeyInfo{Key::delete_key, "delete", 0x53, X},
    KeyInfo{Key::home, "home", 0x47, X},
    KeyInfo{Key::end, "end", 0x4F, X},
    KeyInfo{Key::page_up, "pageup", 0x49, X},
    KeyInfo{Key::page_down, "pagedown", 0x51, X},
    KeyInfo{Key::up, "up", 0x48, X},
    KeyInfo{Key::down, "down", 0x50, X},
    KeyInfo{Key::left, "left", 0x4B, X},
    KeyInfo{Key::right, "right", 0x4D, X},
    KeyInfo{Key::left_gui, "lgui", 0x5B, X},
    KeyInfo{Key::right_gui, "rgui", 0x5C, X},
    KeyInfo{Key::menu, "menu", 0x5D, X},
    KeyInfo{Key::print_screen, "printscreen", 0x37, Sequence::print_screen},
    KeyInfo{Key::pause, "pause", 0x45, Sequence::pause},
};

// Lets a Key value serve directly as an index into kKeys. A row out of place stops the build
// instead of giving a key its neighbour's name and code.
constexpr bool rows_in_declaration_order() {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
  }
  // The loop alone would also accept a table that stops early, since the rows present would still
  // match. Testing the last row catches that, as long as pause stays the last enumerator; a key
  // added after it must take its place here.
  return kKeys.back().key == Key::pause;
}
static_assert(rows_in_declaration_order(), "one row per Key, in declaration order");

constexpr std::array<Key, kKeys.size()> key_list() {
  std::array<Key, kKeys.size()> keys{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) keys[i] = kKeys[i].key;
  return keys;
}
// Built at compile time and kept for the whole run, so the span all_keys returns stays valid.
constexpr auto kKeyList = key_list();

// A second spelling, used only for lookup: "escape" finds Key::escape, whose key_name is still
// "esc".
struct Alias {
  std::string_view name;
  Key key;
};

constexpr std::array kAliases = {
    Alias{"escape", Key::escape},       Alias{"return", Key::enter},
    Alias{"lalt", Key::left_alt},       Alias{"altgr", Key::right_alt},
    Alias{"lctrl", Key::left_ctrl},     Alias{"lshift", Key::left_shift},
    Alias{"del", Key::delete_key},      Alias{"ins", Key::insert},
    Alias{"pgup", Key::page_up},        Alias{"pgdn", Key::page_down},
    Alias{"prtsc", Key::print_screen},  Alias{"break", Key::pause},
    Alias{"kp*", Key::keypad_multiply}, Alias{"kp/", Key::keypad_divide},
    Alias{"kp-", Key::keypad_minus},    Alias{"kp+", Key::keypad_plus},
};

// No bounds check: the key must be a declared enumerator, not an arbitrary number cast to Key.
const KeyInfo& info(Key key) { return kKeys[static_cast<std::size_t>(key)]; }

// Folds only A to Z, whatever the locale. Both ends are passed to std::equal, so lengths must
// agree too: "P" matches "p", but "p" does not match "pgup".
bool same_ignoring_case(std::string_view a, std::string_view b) {
  const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::span<const Key> all_keys() { return kKeyList; }

std::vector<std::uint8_t> set1_bytes(Key key, bool pressed) {
  const KeyInfo& k = info(key);
  // For keypad_enter, 0x1C on press becomes 0x9C on release, so the bytes are E0 1C and then E0
  // 9C; the prefix itself never takes the release bit.
  const std::uint8_t code = pressed ? k.make : std::uint8_t(k.make | 0x80);
  switch (k.sequence) {
    case Sequence::plain:
      return {code};
    case Sequence::extended:
      return {0xE0, code};
    case Sequence::print_screen:
      // A fake left Shift around the key, as the keyboard sends it alone.
      if (pressed) return {0xE0, 0x2A, 0xE0, 0x37};
      // The release undoes the press in reverse order: 0xB7 is 0x37 | 0x80, then 0xAA is 0x2A |
      // 0x80.
      return {0xE0, 0xB7, 0xE0, 0xAA};
    case Sequence::pause:
      // Pause has no break code: the whole sequence comes on the press.
      if (pressed) return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
      // Callers must accept an empty result as a normal answer.
      return {};
  }
  return {};
}

// Table names are tried before aliases, so an alias spelled like a table name would never be
// reached. An unknown name gives nullopt.
std::optional<Key> key_by_name(std::string_view name) {
  for (const KeyInfo& k : kKeys) {
    if (same_ignoring_case(k.name, name)) return k.key;
  }
  for (const Alias& a : kAliases) {
    if (same_ignoring_case(a.name, name)) return a.key;
  }
  return std::nullopt;
}

std::string_view key_name(Key key) { return info(key).name; }

}  // namespace velota
