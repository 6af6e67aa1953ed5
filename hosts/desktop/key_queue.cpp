#include "hosts/desktop/key_queue.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace velota {

namespace {

// A timed sleep is asked to end this much early and the rest is spent
// spinning. With the thread's timer slack at its least (below) a sleep ends
// a few tens of microseconds late on a quiet Linux desktop: the spin covers
// most of that, and what it misses stays far inside a millisecond. (With
// the default slack it took 200 us, about twice the game thread's CPU.)
constexpr Nanoseconds kSpinBefore = 50'000;

// Linux lets a timed sleep run up to 50 us long by default, to gather
// wake-ups; the game thread wants its deadlines instead. Once per thread.
void least_timer_slack() {
#if defined(__linux__)
  thread_local bool done = false;
  if (done) return;
  done = true;
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace

Nanoseconds KeyQueue::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - epoch_).count();
}

void KeyQueue::push(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  {
    const std::scoped_lock lock(mutex_);
    bytes_.push(bytes);
    waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
  }
  changed_.notify_all();
}

void KeyQueue::let_go(std::span<const std::uint8_t> releases) {
  {
    const std::scoped_lock lock(mutex_);
    bytes_.let_go(releases);
    waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
  }
  changed_.notify_all();
}

void KeyQueue::entry_read(int code) {
  // The game's own thread: a release it frees is taken at its next read,
  // so nobody needs waking.
  const std::scoped_lock lock(mutex_);
  bytes_.entry_read(code);
  waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
}

void KeyQueue::key_wait(int code) {
  // The game's own thread, as entry_read.
  const std::scoped_lock lock(mutex_);
  bytes_.key_wait(code);
  waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
}

void KeyQueue::end_game() {
  {
    const std::scoped_lock lock(mutex_);
    bytes_.end_game();
    end_flag_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

std::optional<std::uint8_t> KeyQueue::pop() {
  std::unique_lock lock(mutex_);
  bytes_.throw_if_ending();
  if (bytes_.empty() && bytes_.idle_read([this] { return now(); })) {
    changed_.wait_for(lock, std::chrono::nanoseconds(KeyBytes::kIdleSleep),
                      [this] { return !bytes_.empty() || bytes_.ending(); });
    bytes_.throw_if_ending();
  }
  if (bytes_.empty()) return std::nullopt;
  const std::optional<std::uint8_t> byte = bytes_.pop(now());
  waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
  return byte;
}

void KeyQueue::wait(Nanoseconds deadline, WaitFor why) {
  const bool wakes_on_keys = KeyBytes::wakes_on_keys(why);
  const bool can_end = KeyBytes::can_end(why);
  const auto due = epoch_ + std::chrono::nanoseconds(deadline);
  const auto woken = [&] { return bytes_.ends_wait(why); };
  least_timer_slack();
  std::unique_lock lock(mutex_);
  bytes_.reset_idle(now());
  bytes_.throw_if_ending(why);
  if (woken()) return;
  if (SteadyClock::now() >= due) return;
  changed_.wait_until(lock, due - std::chrono::nanoseconds(kSpinBefore), woken);
  bytes_.throw_if_ending(why);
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
  if (!woken_early) stats_.note(std::max<Nanoseconds>(late, 0));
  bytes_.throw_if_ending(why);
}

KeyQueue::WaitStats KeyQueue::wait_stats() const {
  const std::scoped_lock lock(mutex_);
  return stats_;
}

}  // namespace velota
