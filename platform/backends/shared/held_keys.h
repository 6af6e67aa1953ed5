// The keys held down as the game has been told, so that every press it was
// sent is matched by one release: host key repeats send nothing again, and
// a host that loses the keyboard (the window's focus, the page hidden)
// releases every key still held.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "input/scancodes.h"

namespace velota {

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
