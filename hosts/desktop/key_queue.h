// The desktop's keyboard queue: the common key bytes
// (hosts/common/key_bytes.h, where the rules of a wait are) behind a lock, filled
// by the window's thread and read by the game's, and the one place where the
// game thread sleeps. A wait ends at its deadline, or as soon as a byte
// comes if it is a wait that reads the keyboard; the bytes wake it at once.
// Deadlines are kept to well within a millisecond: a timed sleep ends a
// little early and the rest is spent spinning.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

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
  void wait(Nanoseconds deadline, WaitFor why);

  Nanoseconds now() const;
  // How long the waits that ran to their deadline overslept, for the figures.
  WaitStats wait_stats() const;

 private:
  SteadyClock::time_point epoch_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  KeyBytes bytes_;  // guarded by mutex_
  // The same as !bytes_.empty() and bytes_.ending(), for the spin without the lock.
  std::atomic<bool> waiting_bytes_{false};
  std::atomic<bool> end_flag_{false};
  WaitStats stats_;
};

}  // namespace velota
