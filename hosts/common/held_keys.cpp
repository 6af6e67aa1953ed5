/*
 * Tracks who holds each key as a bit mask and yields bytes only when a mask leaves or reaches
 * zero. With sources 0 and 1 on one key the mask is 3; the first release leaves one bit and sends
 * nothing, the second sends the release.
 */
#include "hosts/common/held_keys.h"

namespace velota {

namespace {

constexpr std::size_t index_of(Key key) { return static_cast<std::size_t>(key); }

std::uint32_t bit_of(int source) {
  // A source out of range gets no bit, which press() and release() both ignore; it also keeps the
  // shift within 32 bits.
  return source >= 0 && source <= HeldKeys::kMaxSource ? 1u << source : 0u;
}

void append(std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::uint8_t> HeldKeys::press(Key key, int source) {
  std::uint32_t& holders = holders_[index_of(key)];
  const std::uint32_t bit = bit_of(source);
  if (bit == 0 || (holders & bit) != 0) return {};
  // Read before the new bit is set, which would make the mask nonzero.
  const bool first = holders == 0;
  // Pause has no release code: it is never held.
  if (key != Key::pause) holders |= bit;
  return first ? set1_bytes(key, true) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> HeldKeys::release(Key key, int source) {
  std::uint32_t& holders = holders_[index_of(key)];
  const std::uint32_t bit = bit_of(source);
  if ((holders & bit) == 0) return {};
  holders &= ~bit;
  return holders == 0 ? set1_bytes(key, false) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> HeldKeys::release_source(int source) {
  std::vector<std::uint8_t> bytes;
  for (const Key key : all_keys()) append(bytes, release(key, source));
  return bytes;
}

std::vector<std::uint8_t> HeldKeys::release_all() {
  std::vector<std::uint8_t> bytes;
  for (const Key key : all_keys()) {
    if (holders_[index_of(key)] == 0) continue;
    // Clearing the whole mask gives one release per key, however many sources held it.
    holders_[index_of(key)] = 0;
    append(bytes, set1_bytes(key, false));
  }
  return bytes;
}

bool HeldKeys::held(Key key) const { return holders_[index_of(key)] != 0; }

}  // namespace velota
