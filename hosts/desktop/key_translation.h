// From the host's physical keys to the PC keyboard: SDL scan codes name the
// key's place on the keyboard whatever the layout, so a player on any layout
// presses the same keys as on the PC.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "input/scancodes.h"

namespace velota {

// The PC key at this place of the keyboard, if the PC has one there.
std::optional<Key> pc_key(SDL_Scancode scancode);

}  // namespace velota
