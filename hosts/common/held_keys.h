// The keys held down as the game has been told, so that every press it was
// sent is matched by one release: host key repeats send nothing again, and
// a host that loses the keyboard (the window's focus, the page hidden)
// releases every key still held. Several sources may hold one key (the
// keyboard and a gamepad or two): it goes down with the first and up with
// the last.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "input/scancodes.h"

namespace velota {

class HeldKeys {
 public:
  // Who holds a key: 0 is the keyboard; a host numbers its other sources
  // (gamepads) from 1 to kMaxSource.
  static constexpr int kKeyboard = 0;
  static constexpr int kMaxSource = 31;

  // The set-1 bytes to send for a key going down or up; empty when the game
  // already knows (a repeat, a release of a key it never saw go down, a key
  // still held by another source).
  std::vector<std::uint8_t> press(Key key, int source = kKeyboard);
  std::vector<std::uint8_t> release(Key key, int source = kKeyboard);
  // The release bytes of every key one source held and no other does.
  std::vector<std::uint8_t> release_source(int source);
  // The release bytes of every held key.
  std::vector<std::uint8_t> release_all();
  bool held(Key key) const;

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::pause) + 1;
  std::array<std::uint32_t, kKeys> holders_{};  // one bit per source
};

}  // namespace velota
