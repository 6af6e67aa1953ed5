/*
 * Checks when queued tones sound, when a call returns and what reaches the speaker, all on
 * simulated time. Time is counted in periods of 2048 / 1193182 s, and a new tone starts at the
 * next period boundary. The tests compare three records: the machine's schedule of divisor
 * changes, the observer's list of queued and stopped tones, and the player's own state. A call may
 * wait until the sounding tone reaches its last period, so the period in which it returns is
 * checked too.
 */
#include "platform/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "hosts/sim/sim_machine.h"
#include "platform/clock.h"
#include "platform/failure.h"

namespace velota {
namespace {

// Integer division drops the fraction: 1193180 / 440 gives 2711.
constexpr std::uint32_t kA440 = 1193180 / 440;

}  // namespace

// Stands outside the unnamed namespace because GoogleTest finds `PrintTo` by argument-dependent
// lookup, which doesn't search an unnamed namespace nested in the type's own.
void PrintTo(const SpeakerChange& change, std::ostream* out) {
  *out << "{" << change.at << " ns, divisor " << change.divisor << "}";
}

namespace {

// One observer report. `start` is a period number, not a time in nanoseconds, and the defaulted
// comparison lets whole vectors be compared.
struct Queued {
  int frequency;
  int periods;
  std::int64_t start;
  friend bool operator==(const Queued&, const Queued&) = default;
};

class Recorder : public ToneObserver {
 public:
  void tone_queued(int frequency, int periods, std::int64_t start_period) override {
    queued.push_back({frequency, periods, start_period});
  }
  void tone_stopped(std::int64_t period) override { stopped.push_back(period); }
  std::vector<Queued> queued;
  std::vector<std::int64_t> stopped;
};

// Counts the waits, to show that a tone call waits once and does not spin.
class CountingMachine : public SimMachine {
 public:
  void wait(Nanoseconds deadline, WaitFor why, int key = 0) override {
    ++waits;
    SimMachine::wait(deadline, why, key);
  }
  int waits = 0;
};

class ToneTest : public ::testing::Test {
 protected:
  ToneTest() { tone.set_observer(&recorder); }

  std::int64_t period() { return tone_period_at(machine.now()); }
  // Plays the tone and tells in which period the call returned.
  std::int64_t play(std::int16_t frequency, float duration) {
    tone.play_tone(frequency, duration);
    return period();
  }
  // Returns the number of the trapped failure, or 0 when the call succeeds. The trap must be armed
  // before the call; without it a failure ends the program with `ProgramEnd`.
  int failure_of(std::int16_t frequency, float duration) {
    failures.arm_failure_trap();
    try {
      tone.play_tone(frequency, duration);
    } catch (const TrappedFailure& trapped) {
      return trapped.number;
    }
    return 0;
  }
  const std::vector<SpeakerChange>& schedule() { return machine.speaker_schedule(); }

  CountingMachine machine;
  Failures failures{machine};
  Tone tone{machine, failures};
  Recorder recorder;
};

TEST(TonePeriods, StartAndPeriodAgreeWithoutDrift) {
  // The last value rules out a plain 64-bit product: 50'000'000'000 * 2048 * 1e9 is about 1.0e23,
  // far beyond `int64_t`.
  for (const std::int64_t p : {std::int64_t{0}, std::int64_t{1}, std::int64_t{582},
                               std::int64_t{2'097'152}, std::int64_t{50'000'000'000}}) {
    SCOPED_TRACE(p);
    const Nanoseconds start = tone_period_start(p);
    EXPECT_EQ(tone_period_at(start), p);
    // For p = 0 this asks for the period at -1 ns and expects -1, so the division has to round
    // down and not towards zero.
    EXPECT_EQ(tone_period_at(start - 1), p - 1);
    // Within a nanosecond of the exact p * 2048 / 1193182 s, however late.
    const long double exact = static_cast<long double>(p) * 2048.0L * 1e9L / 1193182.0L;
    EXPECT_LT(std::abs(static_cast<long double>(start) - exact), 1.0L);
  }
  // The exact value is about 1716418.79 ns. Rounding up puts the start inside its own period and
  // leaves the nanosecond before it in the previous one.
  EXPECT_EQ(tone_period_start(1), 1'716'419);  // 1.7164 ms, rounded up
}

TEST_F(ToneTest, ThirdCallReturnsInTheFirstTonesLastPeriod) {
  constexpr int kL = 6;  // 0.2 ticks
  EXPECT_EQ(play(440, 0.2f), 0);
  // Neither of the first two calls waits, because no tone is sounding yet in period 0.
  EXPECT_EQ(play(400, 0.2f), 0);
  EXPECT_EQ(machine.waits, 0);
  EXPECT_EQ(play(360, 0.2f), kL);  // the first tone sounds in periods 1..6
  EXPECT_EQ(machine.waits, 1);
  EXPECT_EQ(machine.now(), tone_period_start(kL));

  // With six periods each, the tones start in periods 1, 7 and 13, and silence follows in 19.
  const std::vector<SpeakerChange> back_to_back{
      {tone_period_start(1), 1193180 / 440},
      {tone_period_start(1 + kL), 1193180 / 400},
      {tone_period_start(1 + 2 * kL), 1193180 / 360},
      {tone_period_start(1 + 3 * kL), 0},
  };
  EXPECT_EQ(schedule(), back_to_back);
  EXPECT_EQ(recorder.queued,
            (std::vector<Queued>{{440, kL, 1}, {400, kL, 1 + kL}, {360, kL, 1 + 2 * kL}}));
}

TEST_F(ToneTest, LoopOfTonesReturnsTwoTonesEarlyAndSoundsBackToBack) {
  constexpr int kTones = 38, kL = 6;
  machine.advance(tone_period_start(100) + 12345);  // somewhere inside period 100
  const std::int64_t first = period();
  for (int i = 0; i < kTones; ++i) tone.play_tone(static_cast<std::int16_t>(800 - 20 * i), 0.2f);
  // The call returns two tones before the end: 36 * 6 = 216 periods after period 100, while the
  // sound runs until period 329.
  EXPECT_EQ(period() - first, (kTones - 2) * kL);
  EXPECT_EQ(machine.waits, kTones - 2);  // one exact wait per call that has to wait

  // One change for each tone plus the final silence. The last frequency is 800 - 20 * 37 = 60,
  // still a legal one.
  ASSERT_EQ(schedule().size(), static_cast<std::size_t>(kTones + 1));
  for (int i = 0; i < kTones; ++i) {
    EXPECT_EQ(schedule()[i], (SpeakerChange{tone_period_start(first + 1 + i * kL),
                                            static_cast<std::uint32_t>(1193180 / (800 - 20 * i))}));
  }
  EXPECT_EQ(schedule().back(), (SpeakerChange{tone_period_start(first + 1 + kTones * kL), 0}));
}

TEST_F(ToneTest, CallWaitsWhileTheSoundingToneHasTwoPeriodsToRun) {
  play(440, 1.0f);  // periods 1..33
  // In period 10 the first tone sounds and has 24 periods left, counting the current one. The next
  // call therefore waits, although nothing is queued behind the tone.
  machine.advance(tone_period_start(10) - machine.now());
  EXPECT_EQ(play(440, 1.0f), 33);  // 2 or more periods still to run hold the call
  EXPECT_EQ(tone.player().remaining(), 1);
  EXPECT_EQ(play(500, 0.2f), 33);  // one waiting, one in its last period: room for another
  EXPECT_EQ(tone.player().queued(), 2);
}

TEST_F(ToneTest, ZeroDurationStopsAtOnceAndDiscardsTheQueue) {
  play(440, 1.0f);
  play(500, 1.0f);
  machine.advance(tone_period_start(5) + 777 - machine.now());
  // Taken before the stop, 777 ns into period 5: the speaker must go quiet at that moment and not
  // at the next boundary.
  const Nanoseconds stop = machine.now();
  play(440, 0.0f);

  EXPECT_FALSE(tone.player().active());
  EXPECT_EQ(tone.player().queued(), 0);
  EXPECT_EQ(schedule().back(), (SpeakerChange{stop, 0}));
  // The change planned for the second tone at period 34 must be withdrawn from the machine as well
  // as from the queue.
  EXPECT_EQ(schedule().size(), 2u);  // the first tone, then the stop; the waiting one is gone
  EXPECT_EQ(recorder.stopped, std::vector<std::int64_t>{5});

  // The player starts afresh at the next period.
  play(600, 0.2f);
  EXPECT_EQ(recorder.queued.back(), (Queued{600, 6, 6}));
}

TEST_F(ToneTest, StopsByItselfAfterTheLastTone) {
  play(440, 1.0f);  // periods 1..33; the run at the start of 34 finds nothing
  // The clock still stands at 0 here, so advancing by this amount reaches the last nanosecond of
  // period 33.
  machine.advance(tone_period_start(34) - 1);
  EXPECT_TRUE(tone.player().active());
  EXPECT_EQ(tone.player().remaining(), 1);
  machine.advance(1);
  EXPECT_FALSE(tone.player().active());
  EXPECT_EQ(tone.player().divisor(), 0u);
  EXPECT_EQ(schedule(), (std::vector<SpeakerChange>{{tone_period_start(1), kA440},
                                                    {tone_period_start(34), 0}}));
  EXPECT_TRUE(recorder.stopped.empty());  // not a call: not reported
}

TEST_F(ToneTest, DurationsRoundToTheirLengths) {
  struct Case {
    float duration;
    int periods;
  };
  // The lengths are not proportional: 0.2 gives 6 periods, yet 1.0 gives 33 and not 30. From
  // 2978.8 on, the count stays at 65535, the most 16 bits can hold.
  const Case cases[] = {{0.2f, 6},    {0.3f, 10}, {0.4f, 13},       {0.5f, 16},       {1.0f, 33},
                        {0.0228f, 1}, {2.0f, 66}, {2978.8f, 65535}, {65535.4f, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    // Empties the player first, so the next call needn't wait for the case before, which may last
    // 65535 periods.
    play(440, 0.0f);
    play(440, c.duration);
    EXPECT_EQ(recorder.queued.back().periods, c.periods);
  }
}

TEST_F(ToneTest, TooShortDoesNothingEvenAtAnIllegalFrequency) {
  // The length is judged before the frequency: 30 fails with a duration of 1.0 but passes
  // unnoticed here. 0.0228 is already long enough for one period.
  for (const float duration : {0.01f, 0.0227f}) {
    EXPECT_EQ(failure_of(30, duration), 0);
  }
  EXPECT_TRUE(schedule().empty());
  EXPECT_TRUE(recorder.queued.empty());
  EXPECT_FALSE(tone.player().active());
}

TEST_F(ToneTest, LowestFrequencySounds) {
  play(37, 1.0f);
  EXPECT_EQ(schedule().front(), (SpeakerChange{tone_period_start(1), 1193180 / 37}));
}

// Each case on a fresh player: the trap fires once.
struct IllegalCase {
  std::int16_t frequency;
  float duration;
};

// Each parameter gets a new fixture, and with it a new machine, trap and player.
class ToneIllegal : public ToneTest, public ::testing::WithParamInterface<IllegalCase> {};

TEST_P(ToneIllegal, FailsWithIllegalFunctionCall) {
  EXPECT_EQ(failure_of(GetParam().frequency, GetParam().duration), failure::illegal_function_call);
  EXPECT_TRUE(schedule().empty());
}

// -0.001 is refused although a positive duration that small is ignored, so the sign is checked
// before the length. 65535.5 is just over the limit, as 65535.4 is still accepted. NaN compares
// false with everything, so a range check must be written to reject it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ToneIllegal,
    ::testing::Values(IllegalCase{30, 1.0f}, IllegalCase{0, 1.0f}, IllegalCase{-440, 1.0f},
                      IllegalCase{440, -1.0f}, IllegalCase{440, -0.001f},
                      IllegalCase{440, 65535.5f}, IllegalCase{440, 1e30f},
                      IllegalCase{440, std::numeric_limits<float>::infinity()},
                      IllegalCase{440, std::numeric_limits<float>::quiet_NaN()}));

// The third call waits for the first tone's last period, 6, before it looks at the frequency, so
// the failure comes late and not in period 0.
TEST_F(ToneTest, IllegalFrequencyIsFoundOnlyAfterTheWait) {
  play(440, 0.2f);
  play(440, 0.2f);
  EXPECT_EQ(failure_of(30, 0.2f), failure::illegal_function_call);
  EXPECT_EQ(period(), 6);
}

TEST_F(ToneTest, UnreportedFailureEndsTheProgramWithTheReport) {
  EXPECT_THROW(tone.play_tone(440, -1.0f), ProgramEnd);
  EXPECT_NE(machine.output().find("Illegal function call"), std::string::npos);
}

TEST_F(ToneTest, SilenceStopsASoundingToneAndIsQuietOtherwise) {
  // With nothing sounding, neither the speaker nor the observer hears of the call.
  tone.silence();
  EXPECT_TRUE(schedule().empty());
  EXPECT_TRUE(recorder.stopped.empty());

  play(440, 1.0f);
  machine.advance(tone_period_start(3) - machine.now());
  tone.silence();
  EXPECT_FALSE(tone.player().active());
  EXPECT_EQ(schedule().back(), (SpeakerChange{machine.now(), 0}));
  EXPECT_EQ(recorder.stopped, std::vector<std::int64_t>{3});
}

TEST_F(ToneTest, FutureChangesAreWhatTheMachineWasSent) {
  play(440, 1.0f);
  play(500, 0.5f);
  // By period 20 the change at period 1 is past. The second tone has 16 periods, 34 to 49, which
  // puts the silence at 50.
  machine.advance(tone_period_start(20) - machine.now());
  EXPECT_EQ(tone.future_changes(),
            (std::vector<SpeakerChange>{{tone_period_start(34), 1193180 / 500},
                                        {tone_period_start(50), 0}}));
}

TEST_F(ToneTest, TimeOfDayRunsOnThroughALongLoopOfTones) {
  Clock clock(machine);
  const std::int64_t ticks_before = clock.ticks();
  // The tolerance of one tick is needed because `ticks` counts whole ticks, while 98 * 33 / 32 is
  // 101.06.
  for (int i = 0; i < 100; ++i) tone.play_tone(440, 1.0f);
  // 98 tones of 33 periods have been waited for; 32 periods make a tick.
  EXPECT_NEAR(static_cast<double>(clock.ticks() - ticks_before), 98.0 * 33 / 32, 1.0);
}

}  // namespace
}  // namespace velota
