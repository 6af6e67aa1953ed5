// The keyboard bytes on their way from the window to the game, and the one
// place where the game thread sleeps. A wait ends at its deadline, or as
// soon as a byte comes if it is a wait that reads the keyboard; the bytes
// wake it at once. Deadlines are kept to well within a millisecond: a timed
// sleep ends a little early and the rest is spent spinning.
//
// When the program must end whatever the game is doing, end_game() makes
// the next keyboard read or clock, key or tone wait throw ProgramEnd, once:
// the game unwinds to its top and the normal termination steps run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

#include "platform/machine.h"

namespace velota {

class KeyQueue {
 public:
  using SteadyClock = std::chrono::steady_clock;
  explicit KeyQueue(SteadyClock::time_point epoch) : epoch_(epoch) {}

  // Any thread.
  void push(std::span<const std::uint8_t> bytes);
  void end_game();

  // Game thread.
  std::optional<std::uint8_t> pop();
  void wait(Nanoseconds deadline, WaitFor why);

  Nanoseconds now() const;
  // How long the waits that ran to their deadline overslept, for the figures.
  struct WaitStats {
    std::int64_t waits = 0;
    Nanoseconds total_late = 0;
    Nanoseconds worst_late = 0;
    std::int64_t over_1ms = 0;  // waits that ended more than 1 ms late
  };
  WaitStats wait_stats() const;

 private:
  void throw_if_ending();  // with mutex_ held
  void note_late(Nanoseconds late);
  void reset_idle_polls();  // with mutex_ held

  SteadyClock::time_point epoch_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::uint8_t> bytes_;
  // The same as !bytes_.empty() and end_, for the spin without the lock.
  std::atomic<bool> waiting_bytes_{false};
  std::atomic<bool> end_flag_{false};
  bool end_ = false;
  bool thrown_ = false;

  int idle_polls_ = 0;  // keyboard reads in a row that found nothing, with no wait between
  SteadyClock::time_point idle_since_ = SteadyClock::now();
  WaitStats stats_;
};

}  // namespace velota
