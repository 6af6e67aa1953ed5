// From the browser's keys to the PC keyboard: KeyboardEvent.code names the
// key's place on the keyboard whatever the layout, as SDL's scan codes do on
// the desktop (both from hosts/common/key_places), so a player on any layout
// presses the keys the PC had there. The page names keys by their codes.
#pragma once

#include <optional>
#include <string_view>

#include "hosts/common/key_actions.h"
#include "hosts/common/key_settings.h"
#include "input/scancodes.h"

namespace velota {

// The PC key at the place this KeyboardEvent.code names, if the PC has one.
std::optional<Key> pc_key(std::string_view code);

// The page's names for keys and pad buttons: KeyboardEvent.code ("KeyW",
// "ControlLeft", "Numpad8") and SDL's button names ("a", "dpup").
const KeyNames& web_key_names();

}  // namespace velota
