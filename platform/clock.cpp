#include "platform/clock.h"

#include <algorithm>
#include <cmath>

#include "platform/pc_timer.h"
#include "platform/wide.h"

namespace velota {

namespace {

constexpr std::int64_t kTickNumerator = pc_timer::input_hz;  // ticks per 65536 s
constexpr std::int64_t kTickDenominator = 65536;
constexpr std::int64_t kTicksPerDay = 0x1800B0;  // the count wraps at midnight
constexpr double kBusyStepNs = 500'000'000.0 / 230000.0;

// Ticks since midnight of the day the machine started (not yet wrapped).
std::int64_t ticks_at(Nanoseconds since_midnight) {
  return static_cast<std::int64_t>(Wide{since_midnight} * kTickNumerator /
                                   (Wide{kTickDenominator} * 1'000'000'000));
}

// Earliest time since midnight at which `tick` has begun.
Nanoseconds tick_start(std::int64_t tick) {
  const Wide scaled = Wide{tick} * kTickDenominator * 1'000'000'000;
  return static_cast<Nanoseconds>((scaled + kTickNumerator - 1) / kTickNumerator);
}

// What the clock reads at this tick of its day, in seconds.
float seconds_of(std::int64_t day_tick) {
  const std::int64_t hundredths = day_tick * 100 * kTickDenominator / kTickNumerator;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

// The first tick after `tick` at which the clock reads `due` or more, or at
// which its count wraps at midnight (whichever comes first): the reading
// goes back there, which the reader must see.
std::int64_t first_tick_reading(float due, std::int64_t tick) {
  const std::int64_t day_start = tick / kTicksPerDay * kTicksPerDay;
  const std::int64_t wrap = day_start + kTicksPerDay;
  const double wanted = due > 0 ? std::min(static_cast<double>(due), 86400.0) : 0.0;
  // An estimate a tick or so off, then the exact reading.
  std::int64_t at =
      day_start + static_cast<std::int64_t>(wanted * kTickNumerator / kTickDenominator);
  at = std::clamp(at, tick + 1, wrap);
  while (at > tick + 1 && seconds_of(at - 1 - day_start) >= due) --at;
  while (at < wrap && seconds_of(at - day_start) < due) ++at;
  return at;
}

}  // namespace

Clock::Clock(Machine& machine)
    : machine_(machine),
      start_ns_(static_cast<Nanoseconds>(std::llround(machine.start_time_of_day() * 1e9))) {}

std::int64_t Clock::ticks() { return ticks_at(start_ns_ + machine_.now()) % kTicksPerDay; }

float Clock::timer_seconds() { return seconds_of(ticks()); }

void Clock::wait_for_tick(float due) {
  const std::int64_t tick = ticks_at(start_ns_ + machine_.now());
  const std::int64_t due_tick = first_tick_reading(due, tick);
  if (due_tick > tick + 1) machine_.nothing_due_before(tick_start(due_tick) - start_ns_);
  machine_.wait(tick_start(tick + 1) - start_ns_, WaitFor::clock);
}

void Clock::busy_count(double steps) {
  if (steps <= 0) return;
  const Nanoseconds deadline = machine_.now() + static_cast<Nanoseconds>(steps * kBusyStepNs);
  while (machine_.now() < deadline) machine_.wait(deadline, WaitFor::count);
}

}  // namespace velota
