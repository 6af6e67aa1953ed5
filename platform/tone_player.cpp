/*
 * Counts the sounding tone down once per run and takes the next from the queue, or stops when none
 * waits.
 */
#include "platform/tone_player.h"

namespace velota {

bool TonePlayer::run_period() {
  if (!active_) return false;
  // Length 3 taken at run 10 ends at run 13.
  if (remaining_ != 0 && --remaining_ != 0) return false;
  if (queue_.empty()) {
    stop();
    return true;
  }
  const QueuedTone next = queue_.front();
  queue_.pop_front();
  remaining_ = next.length;
  divisor_ = next.divisor;
  return true;
}

void TonePlayer::append(const QueuedTone& tone) { queue_.push_back(tone); }

void TonePlayer::start() { active_ = true; }

void TonePlayer::stop() {
  queue_.clear();
  remaining_ = 0;
  divisor_ = 0;
  active_ = false;
}

}  // namespace velota
