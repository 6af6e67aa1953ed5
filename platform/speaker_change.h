// The speaker as a schedule of changes on the machine clock. Whoever makes
// the schedule may learn more later (a tone stopped early, another queued
// behind the last), so a new part of it always replaces everything from its
// first change on; every keeper of a schedule does it the same way, here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace velota {

using Nanoseconds = std::int64_t;

// From `at` on, the speaker sounds the square wave of this timer divisor
// (1193180 / divisor Hz); divisor 0 silences it.
struct SpeakerChange {
  Nanoseconds at = 0;
  std::uint32_t divisor = 0;
  friend bool operator==(const SpeakerChange&, const SpeakerChange&) = default;
};

// Replaces every change of `schedule` at or after changes.front().at with
// `changes`. Both are sorted by time; so is the result. Works on any
// sequence container (vector, deque).
template <typename Schedule>
void replace_from_first(Schedule& schedule, std::span<const SpeakerChange> changes) {
  if (changes.empty()) return;
  // The schedule is sorted, so the changes replaced are its tail: a search
  // keeps long runs from growing slower with every tone.
  const auto replaced =
      std::lower_bound(schedule.begin(), schedule.end(), changes.front().at,
                       [](const SpeakerChange& c, Nanoseconds at) { return c.at < at; });
  schedule.erase(replaced, schedule.end());
  schedule.insert(schedule.end(), changes.begin(), changes.end());
}

}  // namespace velota
