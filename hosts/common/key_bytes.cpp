/*
 * Passes keyboard bytes through the tap keeper and lets a requested end break into waits.
 * end_game() only sets a flag; the throw happens later, in the thread that calls
 * throw_if_ending().
 */
#include "hosts/common/key_bytes.h"

#include "platform/failure.h"

namespace velota {

void KeyBytes::push(std::span<const std::uint8_t> bytes) { bytes_.push(bytes); }

void KeyBytes::let_go(std::span<const std::uint8_t> releases) { bytes_.let_go(releases); }

void KeyBytes::end_game() { end_ = true; }

void KeyBytes::throw_if_ending() {
  if (end_ && !thrown_) {
    // Set before throwing, so waits made while the game unwinds do not throw again.
    thrown_ = true;
    throw ProgramEnd{false};
  }
}

void KeyBytes::throw_if_ending(WaitFor why) {
  if (can_end(why)) throw_if_ending();
}

bool KeyBytes::ends_wait(WaitFor why) const {
  return (wakes_on_keys(why) && bytes_.ready()) || (can_end(why) && end_);
}

std::optional<std::uint8_t> KeyBytes::pop(Nanoseconds now) {
  const std::optional<std::uint8_t> byte = bytes_.pop();
  if (byte) reset_idle(now);
  return byte;
}

void KeyBytes::reset_idle(Nanoseconds now) {
  idle_reads_ = 0;
  idle_since_ = now;
}

}  // namespace velota
