// How late the waits that ran to their deadline ended, for the figures.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace velota {

struct WaitStats {
  std::int64_t waits = 0;
  Nanoseconds total_late = 0;
  Nanoseconds worst_late = 0;
  std::int64_t over_1ms = 0;  // waits that ended more than 1 ms late
  // Times the waiting thread went to sleep, by the kind of wait (WaitFor);
  // a wait whose deadline had passed, or one a host answered at once while
  // the game caught up on a longer sleep (caught_up), does not.
  std::array<std::int64_t, 4> sleeps{};
  std::int64_t caught_up = 0;

  void note_sleep(WaitFor why) { ++sleeps[static_cast<std::size_t>(why)]; }
  std::int64_t sleeps_for(WaitFor why) const { return sleeps[static_cast<std::size_t>(why)]; }
  std::int64_t all_sleeps() const { return sleeps[0] + sleeps[1] + sleeps[2] + sleeps[3]; }

  void note(Nanoseconds late) {
    ++waits;
    total_late += late;
    worst_late = std::max(worst_late, late);
    if (late > 1'000'000) ++over_1ms;
  }
};

}  // namespace velota
