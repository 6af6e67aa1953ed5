#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "hosts/sim/sim_machine.h"

namespace velota {
namespace {

constexpr std::int64_t kTicksPerDay = 0x1800B0;
constexpr Nanoseconds kSecond = 1'000'000'000;

SimMachine machine_at(double time_of_day) {
  SimMachine::Options options;
  options.start_time_of_day = time_of_day;
  return SimMachine(options);
}

// What the clock shows for a tick count: hundredths as DOS reports them.
float seconds_of(std::int64_t ticks) {
  const std::int64_t hundredths = ticks * 100 * 65536 / 1193182;
  return static_cast<float>(hundredths) / 100.0f;
}

TEST(Clock, CountsTicksSinceMidnight) {
  struct Case {
    double time_of_day;
    std::int64_t ticks;
  };
  // 1193182 / 65536 ticks per second, counted from midnight.
  const Case cases[] = {{0.0, 0}, {0.054, 0}, {0.055, 1}, {43200.0, 786521}, {86399.9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_of_day);
    SimMachine machine = machine_at(c.time_of_day);
    EXPECT_EQ(Clock(machine).ticks(), c.ticks);
  }
}

TEST(Clock, TimerSecondsAreTheTicksInHundredths) {
  SimMachine machine = machine_at(43200.0);
  Clock clock(machine);
  EXPECT_EQ(clock.timer_seconds(), seconds_of(786521));
  EXPECT_EQ(clock.timer_seconds(), 43199.98f);  // the tick began just before noon
}

TEST(Clock, TimerSecondsStepByFiveOrSixHundredthsPerTick) {
  SimMachine machine = machine_at(1000.0);
  Clock clock(machine);
  float last = clock.timer_seconds();
  const float first = last;
  for (int i = 0; i < 1000; ++i) {
    clock.wait_for_tick();
    const float now = clock.timer_seconds();
    const long step = std::lround((now - last) * 100.0f);
    ASSERT_TRUE(step == 5 || step == 6) << step;
    last = now;
  }
  // 1000 ticks are 54.925 s.
  EXPECT_NEAR(last - first, 1000 * 65536.0 / 1193182, 0.011);
}

TEST(Clock, FallsBackToZeroAtMidnight) {
  SimMachine machine = machine_at(86399.0);
  Clock clock(machine);
  float last = clock.timer_seconds();
  EXPECT_EQ(last, 86398.97f);
  while (clock.ticks() != 0) {
    last = clock.timer_seconds();
    clock.wait_for_tick();
  }
  // The day has 0x1800B0 ticks, a little short of 86400 s: its last one reads 86399.79 s.
  EXPECT_EQ(last, seconds_of(kTicksPerDay - 1));
  EXPECT_EQ(last, 86399.79f);
  EXPECT_EQ(clock.timer_seconds(), 0.0f);
  clock.wait_for_tick();
  EXPECT_EQ(clock.timer_seconds(), 0.05f);
}

TEST(Clock, WaitForTickLandsExactlyOnTheNextTick) {
  for (const Nanoseconds into :
       {Nanoseconds{0}, Nanoseconds{1}, Nanoseconds{27'000'000}, Nanoseconds{54'900'000}}) {
    SCOPED_TRACE(into);
    SimMachine machine = machine_at(0.0);
    machine.advance(into);
    Clock clock(machine);
    const std::int64_t before = clock.ticks();
    clock.wait_for_tick();
    EXPECT_EQ(clock.ticks(), before + 1);
    machine.advance(-1);
    EXPECT_EQ(clock.ticks(), before);  // a nanosecond earlier it was still the old tick
  }
}

TEST(Clock, WaitForTickEndsWhenAKeyComes) {
  SimMachine machine = machine_at(0.0);
  Clock clock(machine);
  const std::uint8_t key[] = {0x39};
  machine.send_keyboard_bytes(key);
  clock.wait_for_tick();
  EXPECT_EQ(machine.now(), 0);
}

// A simulated machine that keeps what the clock tells it is due.
class HintedMachine : public SimMachine {
 public:
  explicit HintedMachine(double time_of_day) : SimMachine(options_at(time_of_day)) {}
  void nothing_due_before(Nanoseconds at) override { hints.push_back(at); }
  std::vector<Nanoseconds> hints;

 private:
  static Options options_at(double time_of_day) {
    Options options;
    options.start_time_of_day = time_of_day;
    return options;
  }
};

TEST(Clock, WaitForTickSaysWhenTheAwaitedReadingComes) {
  constexpr std::int64_t kNoon = 786521;  // the tick under way at 43200 s
  struct Case {
    const char* name;
    double time_of_day;
    float due;
    std::int64_t tick;  // the tick the machine is told of (of the day), or -1 for none
  };
  const Case cases[] = {
      {"five ticks on", 43200.0, seconds_of(kNoon + 5), kNoon + 5},
      {"a little short of a reading", 43200.0, seconds_of(kNoon + 5) - 0.01f, kNoon + 5},
      {"a little past a reading", 43200.0, seconds_of(kNoon + 5) + 0.01f, kNoon + 6},
      {"the next tick", 43200.0, seconds_of(kNoon + 1), -1},
      {"already read", 43200.0, seconds_of(kNoon), -1},
      {"nothing awaited", 43200.0, 0.0f, -1},
      {"past midnight: the count wraps first", 86399.0, 86400.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedMachine machine(c.time_of_day);
    Clock clock(machine);
    const std::int64_t before = clock.ticks();
    clock.wait_for_tick(c.due);
    EXPECT_EQ(clock.ticks(), (before + 1) % kTicksPerDay);  // the wait itself is the tick's
    if (c.tick < 0) {
      EXPECT_TRUE(machine.hints.empty());
      continue;
    }
    ASSERT_EQ(machine.hints.size(), 1u);
    machine.advance(machine.hints[0] - machine.now());
    EXPECT_EQ(clock.ticks(), c.tick);
    if (c.tick != 0) {
      EXPECT_GE(clock.timer_seconds(), c.due);
    }
    machine.advance(-1);
    EXPECT_LT(clock.timer_seconds(), c.due);  // a nanosecond earlier it did not read it yet
  }
}

TEST(Clock, BusyCountHasAFixedLength) {
  struct Case {
    double steps;
    Nanoseconds lasts;
  };
  const Case cases[] = {{230000, kSecond / 2}, {200000, 434'782'608}, {0, 0}, {-5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    SimMachine machine;
    machine.send_keyboard_bytes(std::vector<std::uint8_t>{0x1C});  // keys do not cut it short
    Clock(machine).busy_count(c.steps);
    EXPECT_NEAR(machine.now(), c.lasts, 1);
    EXPECT_EQ(machine.waited(WaitFor::count), machine.now());
  }
}

}  // namespace
}  // namespace velota
