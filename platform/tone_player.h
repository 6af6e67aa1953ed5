// The tone player as a pure model: a queue of tones behind the one sounding,
// run once per tone-clock period (1193182 / 2048 Hz). It knows nothing of
// real time; Tone drives it from the machine's clock.
#pragma once

#include <cstdint>
#include <deque>

namespace velota {

struct QueuedTone {
  std::uint16_t length = 0;   // tone-clock periods
  std::uint32_t divisor = 0;  // timer divisor of the pitch
};

class TonePlayer {
 public:
  // One player run at the start of a period. Returns true when the speaker's
  // pitch changed (a new tone taken, or the player stopped).
  bool run_period();
  void append(const QueuedTone& tone);
  void start();
  void stop();

  bool active() const { return active_; }
  std::uint16_t queued() const { return static_cast<std::uint16_t>(queue_.size()); }
  std::uint16_t remaining() const { return remaining_; }
  std::uint32_t divisor() const { return divisor_; }  // sounding pitch, 0 when silent
  // The tones waiting behind the one sounding, first to sound first.
  const std::deque<QueuedTone>& pending() const { return queue_; }

 private:
  std::deque<QueuedTone> queue_;
  std::uint16_t remaining_ = 0;
  std::uint32_t divisor_ = 0;
  bool active_ = false;
};

}  // namespace velota
