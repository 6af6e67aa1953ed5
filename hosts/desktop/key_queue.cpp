#include "hosts/desktop/key_queue.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "hosts/common/replay/replay_recorder.h"
#include "hosts/desktop/this_thread.h"

namespace velota {

namespace {

// A timed sleep is asked to end this much early and the rest is spent
// spinning. With the thread's sleeps asked to be exact (below) a sleep ends
// a few tens of microseconds late on a quiet Linux desktop: the spin covers
// most of that, and what it misses stays far inside a millisecond. (With
// the default slack it took 200 us, about twice the game thread's CPU.)
constexpr Nanoseconds kSpinBefore = 50'000;

}  // namespace

Nanoseconds KeyQueue::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - epoch_).count();
}

bool KeyQueue::keep_back(Arrival::Kind kind, std::span<const std::uint8_t> data) {
  if (!keep_from_) return false;
  const Nanoseconds t = now();
  if (t < *keep_from_) return false;
  arrivals_.push_back({kind, t, std::vector<std::uint8_t>(data.begin(), data.end())});
  any_arrival_.store(true, std::memory_order_release);
  return true;
}

void KeyQueue::apply(const Arrival& arrival) {
  switch (arrival.kind) {
    case Arrival::bytes:
      bytes_.push(arrival.data);
      break;
    case Arrival::let_go:
      bytes_.let_go(arrival.data);
      break;
    case Arrival::end:
      bytes_.end_game();
      end_flag_.store(true, std::memory_order_release);
      break;
  }
  waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
}

void KeyQueue::push(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  {
    const std::scoped_lock lock(mutex_);
    if (!keep_back(Arrival::bytes, bytes)) apply({Arrival::bytes, 0, {bytes.begin(), bytes.end()}});
  }
  changed_.notify_all();
}

void KeyQueue::let_go(std::span<const std::uint8_t> releases) {
  {
    const std::scoped_lock lock(mutex_);
    if (!keep_back(Arrival::let_go, releases)) {
      apply({Arrival::let_go, 0, {releases.begin(), releases.end()}});
    }
  }
  changed_.notify_all();
}

void KeyQueue::end_game() {
  {
    const std::scoped_lock lock(mutex_);
    if (!keep_back(Arrival::end, {})) apply({Arrival::end, 0, {}});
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

std::optional<std::uint8_t> KeyQueue::pop() {
  std::unique_lock lock(mutex_);
  bytes_.throw_if_ending();
  if (bytes_.empty() && bytes_.idle_read([this] { return now(); })) {
    // A loop of reads without a wait never catches up: it has the host's
    // time from here on.
    if (catching_up_) stop_catching_up();
    changed_.wait_for(lock, std::chrono::nanoseconds(KeyBytes::kIdleSleep),
                      [this] { return !bytes_.empty() || bytes_.ending(); });
    bytes_.throw_if_ending();
  }
  if (bytes_.empty()) return std::nullopt;
  const std::optional<std::uint8_t> byte = bytes_.pop(now());
  waiting_bytes_.store(!bytes_.empty(), std::memory_order_release);
  return byte;
}

bool KeyQueue::hand_over(Nanoseconds before) {
  bool any = false;
  while (!arrivals_.empty() && arrivals_.front().at < before) {
    apply(arrivals_.front());
    arrivals_.pop_front();
    any = true;
  }
  any_arrival_.store(!arrivals_.empty(), std::memory_order_release);
  return any;
}

void KeyQueue::stop_catching_up() {
  hand_over(std::numeric_limits<Nanoseconds>::max());
  keep_from_.reset();
  catching_up_ = false;
}

bool KeyQueue::catch_up(Nanoseconds deadline, WaitFor why) {
  const Nanoseconds t = now();
  if (t - std::max(deadline, slept_until_) > kMostLateWait) {
    // This far behind, the machine itself was busy or asleep: the game goes
    // on at the host's time, as after any wait that ended that late.
    stop_catching_up();
    return false;
  }
  // What came before this deadline would have ended this wait.
  hand_over(deadline);
  bytes_.throw_if_ending(why);
  if (bytes_.ends_wait(why)) return true;  // early: the game's time stays
  if (deadline <= t) {
    game_time_ = std::max(game_time_, deadline);
    ++stats_.caught_up;
    return true;
  }
  stop_catching_up();  // caught up: this wait is a real one
  return false;
}

bool KeyQueue::spin_until(SteadyClock::time_point due, WaitFor why) const {
  // Not yielding: a yield can hand the core to another thread for a whole
  // time slice, far past the deadline.
  const bool wakes_on_keys = KeyBytes::wakes_on_keys(why);
  const bool can_end = KeyBytes::can_end(why);
  while (SteadyClock::now() < due) {
    if ((wakes_on_keys && waiting_bytes_.load(std::memory_order_acquire)) ||
        (can_end && end_flag_.load(std::memory_order_acquire)) ||
        any_arrival_.load(std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

void KeyQueue::sleep_through(Nanoseconds deadline, Nanoseconds until, WaitFor why,
                             std::unique_lock<std::mutex>& lock) {
  // From the deadline on, what comes is kept back for the game to meet as
  // it catches up.
  keep_from_ = deadline;
  slept_until_ = until;
  stats_.note_sleep(why);
  const auto wake = epoch_ + std::chrono::nanoseconds(until);
  const auto woken = [&] { return bytes_.ends_wait(why) || !arrivals_.empty(); };
  changed_.wait_until(lock, wake - std::chrono::nanoseconds(kSpinBefore), woken);
  if (!woken()) {
    lock.unlock();
    const bool came = spin_until(wake, why);
    lock.lock();
    if (!came) stats_.note(std::max<Nanoseconds>((SteadyClock::now() - wake).count(), 0));
  }
  const Nanoseconds aimed = arrivals_.empty() ? until : arrivals_.front().at;
  if (bytes_.ends_wait(why) || now() - aimed > kMostLateWait) {
    // Something came before the deadline and ended the wait, as it ends
    // any; or the machine itself slept far past the time: nothing to catch up.
    stop_catching_up();
    bytes_.throw_if_ending(why);
    return;
  }
  catching_up_ = true;
  game_time_ = deadline;
}

void KeyQueue::wait(Nanoseconds deadline, WaitFor why) {
  const std::optional<Nanoseconds> quiet = std::exchange(quiet_until_, std::nullopt);
  const auto due = epoch_ + std::chrono::nanoseconds(deadline);
  const auto woken = [&] { return bytes_.ends_wait(why); };
  // The game thread wants its deadlines, not wake-ups gathered with others'.
  sleep_exactly_on_this_thread();
  std::unique_lock lock(mutex_);
  bytes_.reset_idle(now());
  if (catching_up_ && catch_up(deadline, why)) return;
  bytes_.throw_if_ending(why);
  if (woken()) return;
  if (SteadyClock::now() >= due) return;
  if (quiet && *quiet > deadline && KeyBytes::wakes_on_keys(why)) {
    sleep_through(deadline, *quiet, why, lock);
    return;
  }
  stats_.note_sleep(why);
  changed_.wait_until(lock, due - std::chrono::nanoseconds(kSpinBefore), woken);
  bytes_.throw_if_ending(why);
  if (woken()) return;
  lock.unlock();
  // The last fraction of a millisecond: spin until due, looking for keys.
  const bool woken_early = spin_until(due, why);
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
