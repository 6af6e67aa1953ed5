// From the browser's keys to the PC keyboard: KeyboardEvent.code names the
// key's place on the keyboard whatever the layout, as SDL's scan codes do on
// the desktop, so a player on any layout presses the keys the PC had there.
#pragma once

#include <optional>
#include <string_view>

#include "input/scancodes.h"

namespace velota {

// The PC key at the place this KeyboardEvent.code names, if the PC has one.
std::optional<Key> pc_key_for_code(std::string_view code);

// The keys the game reads: their browser default actions (scrolling on the
// arrows and Space, the menu on Alt) are refused while the game runs.
bool game_reads(Key key);

}  // namespace velota
