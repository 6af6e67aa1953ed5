/*
 * Turns key changes into set-1 bytes, with one bit per key deciding whether a change is news:
 * press() sets the bit, and release() needs it set and clears it.
 */
#include "platform/backends/shared/held_keys.h"

namespace velota {

namespace {

constexpr std::size_t index_of(Key key) { return static_cast<std::size_t>(key); }

}  // namespace

std::vector<std::uint8_t> HeldKeys::press(Key key) {
  if (held_.test(index_of(key))) return {};
  // Pause has no release code: it is never held.
  if (key != Key::pause) held_.set(index_of(key));
  return set1_bytes(key, true);
}

std::vector<std::uint8_t> HeldKeys::release(Key key) {
  if (!held_.test(index_of(key))) return {};
  held_.reset(index_of(key));
  return set1_bytes(key, false);
}

std::vector<std::uint8_t> HeldKeys::release_all() {
  std::vector<std::uint8_t> bytes;
  for (const Key key : all_keys()) {
    // Going through release() skips keys that are not held and clears the others, so nothing is
    // released twice.
    const std::vector<std::uint8_t> more = release(key);
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return bytes;
}

bool HeldKeys::held(Key key) const { return held_.test(index_of(key)); }

}  // namespace velota
