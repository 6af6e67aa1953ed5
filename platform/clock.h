// The time of day as the game sees it: an 18.2 Hz tick (1193182 / 65536 Hz)
// counted since local midnight, in hundredths as DOS reports them.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace velota {

class Clock {
 public:
  explicit Clock(Machine& machine);

  // Seconds since midnight, stepping by about 0.055 s.
  float timer_seconds();
  // Ticks since midnight at the machine's present time.
  std::int64_t ticks();
  // Yields until the clock's value could change (its next tick) or a key comes.
  void wait_for_tick() { wait_for_tick(0.0f); }
  // The same; `due`: the reading the caller is waiting for, doing nothing else than
  // waiting for ticks and reading keys until then; the machine is told
  // (Machine::nothing_due_before), so that it may sleep through the ticks
  // before it.
  void wait_for_tick(float due);
  // A busy count of `steps` empty passes, of fixed length whatever the
  // host's speed: 230000 steps last about half a second.
  void busy_count(double steps);

 private:
  Machine& machine_;
  Nanoseconds start_ns_;  // time of day at the machine's start, in ns after midnight
};

}  // namespace velota
