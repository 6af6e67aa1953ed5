// The desktop's keyboard queue: the common key bytes
// (hosts/common/key_bytes.h, where the rules of a wait are) behind a lock, filled
// by the window's thread and read by the game's, and the one place where the
// game thread sleeps. A wait ends at its deadline, or as soon as a byte
// comes if it is a wait that reads the keyboard; the bytes wake it at once.
// Deadlines are kept to well within a millisecond: a timed sleep ends a
// little early and the rest is spent spinning.
//
// When the game says nothing is due before a later time
// (Machine::nothing_due_before), its clock wait sleeps on to that time or to
// the first thing that comes from outside (bytes, a lost focus, the end),
// whichever is first. The game then catches up: each wait whose deadline
// has passed returns at once, the game's time standing at its deadline,
// and what came from outside is kept back until the game's time has passed
// the moment it came, so that the game meets it at the very wait it would
// have met it at had it woken at every deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "hosts/common/key_bytes.h"
#include "hosts/common/wait_stats.h"
#include "platform/machine.h"

namespace velota {

class KeyQueue {
 public:
  using SteadyClock = std::chrono::steady_clock;
  using WaitStats = velota::WaitStats;
  explicit KeyQueue(SteadyClock::time_point epoch) : epoch_(epoch) {}

  // Any thread.
  void push(std::span<const std::uint8_t> bytes);
  void let_go(std::span<const std::uint8_t> releases);
  void end_game();

  // Game thread.
  std::optional<std::uint8_t> pop();
  void entry_read(int code);
  void key_wait(int code);
  // Good for the next wait alone.
  void nothing_due_before(Nanoseconds at) { quiet_until_ = at; }
  void wait(Nanoseconds deadline, WaitFor why);
  // The game's time: now(), or while the game catches up on waits it slept
  // through, the deadline of the last of them.
  Nanoseconds game_now() const { return catching_up_ ? game_time_ : now(); }

  // Any thread: the host's clock.
  Nanoseconds now() const;
  // How long the waits that ran to their deadline overslept, and how often
  // the game thread slept at all, for the figures and the tests.
  WaitStats wait_stats() const;

 private:
  // What came from outside while the game was behind, with when it came.
  struct Arrival {
    enum Kind { bytes, let_go, end } kind = bytes;
    Nanoseconds at = 0;
    std::vector<std::uint8_t> data;
  };

  // Under the lock: whether this comes while the game is behind it (it is
  // then kept in arrivals_).
  bool keep_back(Arrival::Kind kind, std::span<const std::uint8_t> data);
  void apply(const Arrival& arrival);
  // Hands the game the arrivals that came before `before`; true if any did.
  bool hand_over(Nanoseconds before);
  void stop_catching_up();
  // A wait the game makes while catching up: true if it is over (at once).
  bool catch_up(Nanoseconds deadline, WaitFor why);
  // The rest of a wait that slept on past its deadline, to `until`.
  void sleep_through(Nanoseconds deadline, Nanoseconds until, WaitFor why,
                     std::unique_lock<std::mutex>& lock);
  // The last fraction of a millisecond to `due`, spun: whether something
  // that ends the wait came meanwhile.
  bool spin_until(SteadyClock::time_point due, WaitFor why) const;

  SteadyClock::time_point epoch_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  KeyBytes bytes_;  // guarded by mutex_
  // The same as !bytes_.empty() and bytes_.ending(), for the spin without the lock.
  std::atomic<bool> waiting_bytes_{false};
  std::atomic<bool> end_flag_{false};
  // Guarded by mutex_: while set, what comes at or after this time is kept
  // back in arrivals_.
  std::optional<Nanoseconds> keep_from_;
  std::deque<Arrival> arrivals_;
  std::atomic<bool> any_arrival_{false};  // !arrivals_.empty(), for the spin
  WaitStats stats_;                       // guarded by mutex_

  // Game thread only.
  std::optional<Nanoseconds> quiet_until_;
  bool catching_up_ = false;
  Nanoseconds game_time_ = 0;
  Nanoseconds slept_until_ = 0;  // where the last sleep through was aimed
};

}  // namespace velota
