/*
 * Passes frames by swapping slot indices under the lock: from writing 0, ready 1, showing 2, a
 * publish gives 1, 0, 2 and a take after it 1, 2, 0.
 */
#include "hosts/desktop/frame_exchange.h"

#include <utility>

namespace velota {

bool FrameExchange::publish(const Picture& picture, Nanoseconds now) {
  Frame& frame = frames_[static_cast<std::size_t>(writing_)];
  // Copied before the lock is taken: the presenter never touches the writing slot.
  copy_picture(picture, frame);
  frame.number = ++published_;
  published_count_.store(published_, std::memory_order_relaxed);
  frame.published_at = now;

  const std::scoped_lock lock(mutex_);
  // The ready frame nobody took is overwritten next: its rows go with this one.
  if (fresh_) take_over_skipped(frame, frames_[static_cast<std::size_t>(ready_)]);
  std::swap(writing_, ready_);
  const bool was_taken = !fresh_;
  fresh_ = true;
  return was_taken;
}

const Frame* FrameExchange::take() {
  const std::scoped_lock lock(mutex_);
  if (!fresh_) return nullptr;
  std::swap(showing_, ready_);
  fresh_ = false;
  return &frames_[static_cast<std::size_t>(showing_)];
}

}  // namespace velota
