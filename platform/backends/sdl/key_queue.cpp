#include "platform/backends/sdl/key_queue.h"

#include <algorithm>

#include "platform/failure.h"

namespace velota {

namespace {

// A timed sleep ends about 80 us late on a quiet Linux desktop (rarely
// more than 150 us); it is asked to end this much early and the rest is
// spent spinning.
constexpr Nanoseconds kSpinBefore = 200'000;
// A game that polls the keyboard in a loop of its own without ever waiting
// would keep a core busy; after this many empty reads in a row, within the
// window, each further one sleeps until a key comes or this time has
// passed. Only a loop that fast counts: a game merely slow at its frames
// reads far fewer.
constexpr int kIdlePollsBeforeSleep = 1000;
constexpr auto kIdlePollWindow = std::chrono::milliseconds(5);
constexpr auto kIdlePollSleep = std::chrono::microseconds(500);

}  // namespace

Nanoseconds KeyQueue::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - epoch_).count();
}

void KeyQueue::push(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  {
    const std::scoped_lock lock(mutex_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    waiting_bytes_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void KeyQueue::end_game() {
  {
    const std::scoped_lock lock(mutex_);
    end_ = true;
    end_flag_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void KeyQueue::throw_if_ending() {
  if (end_ && !thrown_) {
    thrown_ = true;
    throw ProgramEnd{false};
  }
}

std::optional<std::uint8_t> KeyQueue::pop() {
  std::unique_lock lock(mutex_);
  throw_if_ending();
  if (bytes_.empty() && idle_polls_ < kIdlePollsBeforeSleep &&
      ++idle_polls_ == kIdlePollsBeforeSleep) {
    // A streak this long: is it a tight loop, or a long stretch of frames?
    const auto now = SteadyClock::now();
    if (now - idle_since_ > kIdlePollWindow) {
      idle_polls_ = 0;
      idle_since_ = now;
    }
  }
  if (bytes_.empty() && idle_polls_ >= kIdlePollsBeforeSleep) {
    changed_.wait_for(lock, kIdlePollSleep, [this] { return !bytes_.empty() || end_; });
    throw_if_ending();
  }
  if (bytes_.empty()) return std::nullopt;
  reset_idle_polls();
  const std::uint8_t byte = bytes_.front();
  bytes_.pop_front();
  waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
  return byte;
}

void KeyQueue::wait(Nanoseconds deadline, WaitFor why) {
  const bool wakes_on_keys = why == WaitFor::clock || why == WaitFor::key;
  // A count is the game's own busy loop: it always runs to its end.
  const bool can_end = why != WaitFor::count;
  const auto due = epoch_ + std::chrono::nanoseconds(deadline);
  const auto woken = [&] { return (wakes_on_keys && !bytes_.empty()) || (can_end && end_); };
  std::unique_lock lock(mutex_);
  reset_idle_polls();
  if (can_end) throw_if_ending();
  if (woken()) return;
  if (SteadyClock::now() >= due) return;
  changed_.wait_until(lock, due - std::chrono::nanoseconds(kSpinBefore), woken);
  if (can_end) throw_if_ending();
  if (woken()) return;
  lock.unlock();
  // The last fraction of a millisecond: spin until due, looking for keys.
  // Not yielding: a yield can hand the core to another thread for a whole
  // time slice, far past the deadline.
  bool woken_early = false;
  while (!woken_early && SteadyClock::now() < due) {
    woken_early = (wakes_on_keys && waiting_bytes_.load(std::memory_order_acquire)) ||
                  (can_end && end_flag_.load(std::memory_order_acquire));
  }
  const Nanoseconds late = (SteadyClock::now() - due).count();
  lock.lock();
  if (!woken_early) note_late(std::max<Nanoseconds>(late, 0));
  if (can_end) throw_if_ending();
}

void KeyQueue::reset_idle_polls() {
  idle_polls_ = 0;
  idle_since_ = SteadyClock::now();
}

void KeyQueue::note_late(Nanoseconds late) {
  ++stats_.waits;
  stats_.total_late += late;
  stats_.worst_late = std::max(stats_.worst_late, late);
  if (late > 1'000'000) ++stats_.over_1ms;
}

KeyQueue::WaitStats KeyQueue::wait_stats() const {
  const std::scoped_lock lock(mutex_);
  return stats_;
}

}  // namespace velota
