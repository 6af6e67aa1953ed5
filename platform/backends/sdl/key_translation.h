// From the host's physical keys to the PC keyboard: SDL scan codes name the
// key's place on the keyboard whatever the layout, so a player on any layout
// presses the same keys as on the PC.
#pragma once

#include <SDL_scancode.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "input/scancodes.h"

namespace velota {

// The PC key at this place of the keyboard, if the PC has one there.
std::optional<Key> pc_key(SDL_Scancode scancode);

// The keys held down as the game has been told, so that every press it was
// sent is matched by one release: host key repeats send nothing again, and
// losing the window's focus releases every key still held.
class HeldKeys {
 public:
  // The set-1 bytes to send for a key going down or up; empty when the game
  // already knows (a repeat, a release of a key it never saw go down).
  std::vector<std::uint8_t> press(Key key);
  std::vector<std::uint8_t> release(Key key);
  // The release bytes of every held key.
  std::vector<std::uint8_t> release_all();
  bool held(Key key) const;

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::pause) + 1;
  std::bitset<kKeys> held_;
};

}  // namespace velota
