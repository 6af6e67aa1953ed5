// The places of the keyboard, once for every host: the PC key at each place
// and the names the hosts give that place. The desktop names a place by its
// USB usage (what SDL's scan codes are), the page by KeyboardEvent.code;
// both name the place whatever the layout, so a player on any layout presses
// the keys the PC had there.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "input/scancodes.h"

namespace velota {

struct KeyPlace {
  Key key;
  int usage;              // USB HID usage (keyboard page), 0: none
  std::string_view code;  // KeyboardEvent.code, empty: none
};

// Every place, in the order of the PC's keys; a key may have more than one
// (the key left of Enter on keyboards outside the US, the two names browsers
// give the Windows keys).
std::span<const KeyPlace> key_places();

// The PC key at the place with this USB usage or KeyboardEvent.code, if the
// PC has one there.
std::optional<Key> pc_key_at_usage(int usage);
std::optional<Key> pc_key_at_code(std::string_view code);

// The first name each host gives the PC key's place: its USB usage (0: none)
// and its KeyboardEvent.code (empty: none).
int usage_of(Key key);
std::string_view code_of(Key key);

}  // namespace velota
