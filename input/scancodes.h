// The keys of a PC keyboard, independent of any host, and the bytes the
// keyboard sends for them in scan code set 1. Hosts translate their own key
// events into Key; the key-state table only ever sees the set-1 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velota {

enum class Key {
  // Main block, top row to bottom row.
  escape,
  digit_1,
  digit_2,
  digit_3,
  digit_4,
  digit_5,
  digit_6,
  digit_7,
  digit_8,
  digit_9,
  digit_0,
  minus,
  equals,
  backspace,
  tab,
  q,
  w,
  e,
  r,
  t,
  y,
  u,
  i,
  o,
  p,
  left_bracket,
  right_bracket,
  enter,
  left_ctrl,
  a,
  s,
  d,
  f,
  g,
  h,
  j,
  k,
  l,
  semicolon,
  apostrophe,
  grave,
  left_shift,
  backslash,
  z,
  x,
  c,
  v,
  b,
  n,
  m,
  comma,
  period,
  slash,
  right_shift,
  left_alt,
  space,
  caps_lock,
  // The key between left Shift and Z on keyboards outside the US.
  international_backslash,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  num_lock,
  scroll_lock,
  // Keypad (with Num Lock off its digits are the cursor keys of old keyboards).
  keypad_7,
  keypad_8,
  keypad_9,
  keypad_minus,
  keypad_4,
  keypad_5,
  keypad_6,
  keypad_plus,
  keypad_1,
  keypad_2,
  keypad_3,
  keypad_0,
  keypad_period,
  keypad_multiply,
  keypad_divide,
  keypad_enter,
  // Keys sent with the 0xE0 prefix.
  right_ctrl,
  right_alt,
  insert,
  delete_key,
  home,
  end,
  page_up,
  page_down,
  up,
  down,
  left,
  right,
  left_gui,
  right_gui,
  menu,
  // Keys with sequences of their own.
  print_screen,
  pause,
};

// Every Key, in declaration order.
std::span<const Key> all_keys();

// What a PC keyboard sends in scan code set 1 when the key goes down
// (pressed) or up: the make code, or make | 0x80 on release, preceded by 0xE0
// for the extended keys. Print Screen sends E0 2A E0 37 / E0 B7 E0 AA; Pause
// sends E1 1D 45 E1 9D C5 on press and nothing on release.
std::vector<std::uint8_t> set1_bytes(Key key, bool pressed);

// The name key scripts use for the key: "esc", "p", "alt", "space", "up",
// "left", "right", "f1", "kp8", ... (see key_name for every key's own name).
// Letter case does not matter; a few aliases ("escape", "lalt", "return") are
// accepted too.
std::optional<Key> key_by_name(std::string_view name);
std::string_view key_name(Key key);

}  // namespace velota
