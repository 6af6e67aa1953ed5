#include "platform/clock.h"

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

}  // namespace

Clock::Clock(Machine& machine)
    : machine_(machine),
      start_ns_(static_cast<Nanoseconds>(std::llround(machine.start_time_of_day() * 1e9))) {}

std::int64_t Clock::ticks() { return ticks_at(start_ns_ + machine_.now()) % kTicksPerDay; }

float Clock::timer_seconds() {
  const std::int64_t hundredths = ticks() * 100 * kTickDenominator / kTickNumerator;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

void Clock::wait_for_tick() {
  const Nanoseconds since_midnight = start_ns_ + machine_.now();
  const Nanoseconds next = tick_start(ticks_at(since_midnight) + 1);
  machine_.wait(next - start_ns_, WaitFor::clock);
}

void Clock::busy_count(double steps) {
  if (steps <= 0) return;
  const Nanoseconds deadline = machine_.now() + static_cast<Nanoseconds>(steps * kBusyStepNs);
  while (machine_.now() < deadline) machine_.wait(deadline, WaitFor::count);
}

}  // namespace velota
