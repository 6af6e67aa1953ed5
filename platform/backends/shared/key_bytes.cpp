/*
 * Queues key bytes first in, first out, and carries the request to end the program: end_game()
 * only sets a flag, and throw_if_ending() later throws ProgramEnd for it.
 */
#include "platform/backends/shared/key_bytes.h"

#include "platform/failure.h"

namespace velota {

void KeyBytes::push(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void KeyBytes::end_game() { end_ = true; }

void KeyBytes::throw_if_ending() {
  // The exception leaves here once; end_ stays set, so ends_wait() still answers true afterwards.
  if (end_ && !thrown_) {
    thrown_ = true;
    throw ProgramEnd{false};
  }
}

void KeyBytes::throw_if_ending(WaitFor why) {
  if (can_end(why)) throw_if_ending();
}

bool KeyBytes::ends_wait(WaitFor why) const {
  return (wakes_on_keys(why) && !bytes_.empty()) || (can_end(why) && end_);
}

std::optional<std::uint8_t> KeyBytes::pop(Nanoseconds now) {
  if (bytes_.empty()) return std::nullopt;
  reset_idle(now);
  const std::uint8_t byte = bytes_.front();
  bytes_.pop_front();
  return byte;
}

void KeyBytes::reset_idle(Nanoseconds now) {
  idle_reads_ = 0;
  idle_since_ = now;
}

}  // namespace velota
