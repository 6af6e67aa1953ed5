/*
 * Turns host key events into the bytes the game reads, in two steps. A table lookup first maps an
 * SDL scan code to a Key, or to nothing when the table has no entry. HeldKeys then keeps one bit
 * per Key and asks set1_bytes for bytes when a press or release changes what the game has been
 * told. The lookup keeps no state, so the bits in held_ are all that later calls depend on.
 */
#include "platform/backends/sdl/key_translation.h"

#include <array>
#include <utility>

namespace velota {

namespace {

// Each scan code stands here once, since the search stops at the first match. A Key may appear
// twice, as backslash does: both host keys then share one held bit, so pressing the second while
// the first is down sends nothing, and the first of them to go up sends the release.
constexpr auto kKeyPlaces = std::to_array<std::pair<SDL_Scancode, Key>>({
    {SDL_SCANCODE_ESCAPE, Key::escape},
    {SDL_SCANCODE_1, Key::digit_1},
    {SDL_SCANCODE_2, Key::digit_2},
    {SDL_SCANCODE_3, Key::digit_3},
    {SDL_SCANCODE_4, Key::digit_4},
    {SDL_SCANCODE_5, Key::digit_5},
    {SDL_SCANCODE_6, Key::digit_6},
    {SDL_SCANCODE_7, Key::digit_7},
    {SDL_SCANCODE_8, Key::digit_8},
    {SDL_SCANCODE_9, Key::digit_9},
    {SDL_SCANCODE_0, Key::digit_0},
    {SDL_SCANCODE_MINUS, Key::minus},
    {SDL_SCANCODE_EQUALS, Key::equals},
    {SDL_SCANCODE_BACKSPACE, Key::backspace},
    {SDL_SCANCODE_TAB, Key::tab},
    {SDL_SCANCODE_Q, Key::q},
    {SDL_SCANCODE_W, Key::w},
    {SDL_SCANCODE_E, Key::e},
    {SDL_SCANCODE_R, Key::r},
    {SDL_SCANCODE_T, Key::t},
    {SDL_SCANCODE_Y, Key::y},
    {SDL_SCANCODE_U, Key::u},
    {SDL_SCANCODE_I, Key::i},
    {SDL_SCANCODE_O, Key::o},
    {SDL_SCANCODE_P, Key::p},
    {SDL_SCANCODE_LEFTBRACKET, Key::left_bracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::right_bracket},
    {SDL_SCANCODE_RETURN, Key::enter},
    {SDL_SCANCODE_LCTRL, Key::left_ctrl},
    {SDL_SCANCODE_A, Key::a},
    {SDL_SCANCODE_S, Key::s},
    {SDL_SCANCODE_D, Key::d},
    {SDL_SCANCODE_F, Key::f},
    {SDL_SCANCODE_G, Key::g},
    {SDL_SCANCODE_H, Key::h},
    {SDL_SCANCODE_J, Key::j},
    {SDL_SCANCODE_K, Key::k},
    {SDL_SCANCODE_L, Key::l},
    {SDL_SCANCODE_SEMICOLON, Key::semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::apostrophe},
    {SDL_SCANCODE_GRAVE, Key::grave},
    {SDL_SCANCODE_LSHIFT, Key::left_shift},
    {SDL_SCANCODE_BACKSLASH, Key::backslash},
    // The key left of Enter on keyboards outside the US sends the same code.
    {SDL_SCANCODE_NONUSHASH, Key::backslash},
    {SDL_SCANCODE_Z, Key::z},
    {SDL_SCANCODE_X, Key::x},
    {SDL_SCANCODE_C, Key::c},
    {SDL_SCANCODE_V, Key::v},
    {SDL_SCANCODE_B, Key::b},
    {SDL_SCANCODE_N, Key::n},
    {SDL_SCANCODE_M, Key::m},
    {SDL_SCANCODE_COMMA, Key::comma},
    {SDL_SCANCODE_PERIOD, Key::period},
    {SDL_SCANCODE_SLASH, Key::slash},
    {SDL_SCANCODE_RSHIFT, Key::right_shift},
    {SDL_SCANCODE_LALT, Key::left_alt},
    {SDL_SCANCODE_SPACE, Key::space},
    {SDL_SCANCODE_CAPSLOCK, Key::caps_lock},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::international_backslash},
    {SDL_SCANCODE_F1, Key::f1},
    {SDL_SCANCODE_F2, Key::f2},
    {SDL_SCANCODE_F3, Key::f3},
    {SDL_SCANCODE_F4, Key::f4},
    {SDL_SCANCODE_F5, Key::f5},
    {SDL_SCANCODE_F6, Key::f6},
    {SDL_SCANCODE_F7, Key::f7},
    {SDL_SCANCODE_F8, Key::f8},
    {SDL_SCANCODE_F9, Key::f9},
    {SDL_SCANCODE_F10, Key::f10},
    {SDL_SCANCODE_F11, Key::f11},
    {SDL_SCANCODE_F12, Key::f12},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::num_lock},
    {SDL_SCANCODE_SCROLLLOCK, Key::scroll_lock},
    {SDL_SCANCODE_KP_7, Key::keypad_7},
    {SDL_SCANCODE_KP_8, Key::keypad_8},
    {SDL_SCANCODE_KP_9, Key::keypad_9},
    {SDL_SCANCODE_KP_MINUS, Key::keypad_minus},
    {SDL_SCANCODE_KP_4, Key::keypad_4},
    {SDL_SCANCODE_KP_5, Key::keypad_5},
    {SDL_SCANCODE_KP_6, Key::keypad_6},
    {SDL_SCANCODE_KP_PLUS, Key::keypad_plus},
    {SDL_SCANCODE_KP_1, Key::keypad_1},
    {SDL_SCANCODE_KP_2, Key::keypad_2},
    {SDL_SCANCODE_KP_3, Key::keypad_3},
    {SDL_SCANCODE_KP_0, Key::keypad_0},
    {SDL_SCANCODE_KP_PERIOD, Key::keypad_period},
    {SDL_SCANCODE_KP_MULTIPLY, Key::keypad_multiply},
    {SDL_SCANCODE_KP_DIVIDE, Key::keypad_divide},
    {SDL_SCANCODE_KP_ENTER, Key::keypad_enter},
    {SDL_SCANCODE_RCTRL, Key::right_ctrl},
    {SDL_SCANCODE_RALT, Key::right_alt},
    {SDL_SCANCODE_INSERT, Key::insert},
    {SDL_SCANCODE_DELETE, Key::delete_key},
    {SDL_SCANCODE_HOME, Key::home},
    {SDL_SCANCODE_END, Key::end},
    {SDL_SCANCODE_PAGEUP, Key::page_up},
    {SDL_SCANCODE_PAGEDOWN, Key::page_down},
    {SDL_SCANCODE_UP, Key::up},
    {SDL_SCANCODE_DOWN, Key::down},
    {SDL_SCANCODE_LEFT, Key::left},
    {SDL_SCANCODE_RIGHT, Key::right},
    {SDL_SCANCODE_LGUI, Key::left_gui},
    {SDL_SCANCODE_RGUI, Key::right_gui},
    {SDL_SCANCODE_APPLICATION, Key::menu},
    {SDL_SCANCODE_PRINTSCREEN, Key::print_screen},
    {SDL_SCANCODE_PAUSE, Key::pause},
});

// The enumerator's value is its bit in held_. The bitset has Key::pause + 1 bits, so pause must
// stay the enumerator with the highest value; test, set and reset throw std::out_of_range for a
// bit beyond the end.
constexpr std::size_t index_of(Key key) { return static_cast<std::size_t>(key); }

}  // namespace

std::optional<Key> pc_key(SDL_Scancode scancode) {
  for (const auto& [place, key] : kKeyPlaces) {
    if (place == scancode) return key;
  }
  // A host key without an entry ends here, and the caller has no Key to pass to HeldKeys.
  return std::nullopt;
}

// The bit is tested before it is set, so the first press yields bytes and the host's repeats yield
// none until release clears it. Pause leaves no bit behind, so each call for it yields its bytes
// again.
std::vector<std::uint8_t> HeldKeys::press(Key key) {
  if (held_.test(index_of(key))) return {};
  // Pause has no release code: it is never held.
  if (key != Key::pause) held_.set(index_of(key));
  return set1_bytes(key, true);
}

std::vector<std::uint8_t> HeldKeys::release(Key key) {
  // Besides stray releases this swallows the host's key-up for a key that release_all has already
  // let go, and any release of pause.
  if (!held_.test(index_of(key))) return {};
  held_.reset(index_of(key));
  return set1_bytes(key, false);
}

// Goes through release, which clears the bits as it collects the bytes, so a second call straight
// after returns nothing. The releases come in the order of all_keys(), not in the order the keys
// were pressed.
std::vector<std::uint8_t> HeldKeys::release_all() {
  std::vector<std::uint8_t> bytes;
  for (const Key key : all_keys()) {
    const std::vector<std::uint8_t> more = release(key);
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return bytes;
}

bool HeldKeys::held(Key key) const { return held_.test(index_of(key)); }

}  // namespace velota
