// From the host's physical keys to the PC keyboard: SDL scan codes name the
// key's place on the keyboard whatever the layout (they are the places' USB
// usages, hosts/common/key_places), so a player on any layout presses the
// same keys as on the PC. The settings file names keys as SDL does.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "hosts/common/key_settings.h"
#include "input/scancodes.h"

namespace velota {

// The PC key at this place of the keyboard, if the PC has one there.
std::optional<Key> pc_key(SDL_Scancode scancode);

// The desktop's names for keys and pad buttons: SDL's ("W", "Left Ctrl",
// "Keypad 8"; "a", "dpup", "leftshoulder"). F11 and F12 stay the desktop's
// own, and the Super keys the desktop's: they are refused.
const KeyNames& desktop_key_names();

}  // namespace velota
