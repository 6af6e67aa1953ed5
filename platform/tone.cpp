#include "platform/tone.h"

#include <algorithm>
#include <cmath>

#include "platform/failure.h"
#include "platform/pc_timer.h"
#include "platform/wide.h"

namespace velota {

namespace {

// The tone clock counts 1193182 Hz / 2048; period p begins at
// p * 2048 / 1193182 s. Integer arithmetic keeps long runs free of drift.
constexpr std::int64_t kToneClockInput = pc_timer::input_hz;
constexpr std::int64_t kToneClockCount = 2048;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int32_t kPitchClock = pc_timer::pitch_clock;
constexpr std::int16_t kLowestFrequency = 37;
constexpr std::uint32_t kMostPeriods = 65535;
constexpr double kTooLong = 65536.0;  // ticks
constexpr double kStepsPerTick = 22.0;

Wide floor_div(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

Wide ceil_div(Wide a, Wide b) { return -floor_div(-a, b); }

// Room for another tone: at most one waiting, and the one sounding (if any)
// in its last period; the test ORs the two counts.
bool has_room(const TonePlayer& player) { return (player.queued() | player.remaining()) < 2; }

}  // namespace

Nanoseconds tone_period_start(std::int64_t period) {
  return static_cast<Nanoseconds>(
      ceil_div(Wide{period} * kToneClockCount * kNsPerSecond, kToneClockInput));
}

std::int64_t tone_period_at(Nanoseconds time) {
  return static_cast<std::int64_t>(
      floor_div(Wide{time} * kToneClockInput, Wide{kToneClockCount} * kNsPerSecond));
}

Tone::Tone(Machine& machine, Failures& failures) : machine_(machine), failures_(failures) {}

void Tone::play_tone(std::int16_t frequency, float duration) {
  // A duration that is not a number cannot be rounded; it is as illegal as a negative one.
  if (std::isnan(duration) || duration < 0) failures_.raise(failure::illegal_function_call);
  catch_up();
  if (duration == 0) {
    stop_now();
    if (observer_) observer_->tone_stopped(next_run_ - 1);
    return;
  }
  const double ticks = duration;
  if (std::nearbyint(ticks) >= kTooLong) failures_.raise(failure::illegal_function_call);
  // The product of a single and 22 is exact in a double; it rounds half to even.
  const auto n = static_cast<std::uint32_t>(
      std::min(std::nearbyint(ticks * kStepsPerTick), static_cast<double>(kMostPeriods)));
  if (n == 0) return;

  wait_for_room();
  if (frequency < kLowestFrequency) failures_.raise(failure::illegal_function_call);
  const QueuedTone tone{
      .length = static_cast<std::uint16_t>(std::min(n + n / 2, kMostPeriods)),
      .divisor = static_cast<std::uint32_t>(kPitchClock / frequency),
  };
  const std::int64_t start_period = next_start_period();
  player_.append(tone);
  if (!player_.active()) player_.start();
  const std::vector<SpeakerChange> changes = changes_ahead();
  machine_.speaker(changes);
  if (observer_) observer_->tone_queued(frequency, tone.length, start_period);
}

void Tone::silence() {
  catch_up();
  const bool was_active = player_.active();
  stop_now();
  if (was_active && observer_) observer_->tone_stopped(next_run_ - 1);
}

const TonePlayer& Tone::player() {
  catch_up();
  return player_;
}

std::vector<SpeakerChange> Tone::future_changes() {
  catch_up();
  return changes_ahead();
}

std::vector<SpeakerChange> Tone::changes_ahead() const {
  std::vector<SpeakerChange> changes;
  if (!player_.active()) return changes;
  std::int64_t period = next_take_period();
  for (const QueuedTone& tone : player_.pending()) {
    changes.push_back({tone_period_start(period), tone.divisor});
    period += tone.length;
  }
  changes.push_back({tone_period_start(period), 0});
  return changes;
}

void Tone::catch_up() {
  const std::int64_t present = tone_period_at(machine_.now());
  while (player_.active() && next_run_ <= present) {
    player_.run_period();
    ++next_run_;
  }
  if (!player_.active()) next_run_ = present + 1;
}

void Tone::wait_for_room() {
  for (;;) {
    catch_up();
    if (has_room(player_)) return;
    machine_.wait(tone_period_start(period_room_comes()), WaitFor::tone);
  }
}

std::int64_t Tone::period_room_comes() const {
  TonePlayer ahead = player_;
  std::int64_t period = next_run_;
  for (;; ++period) {
    ahead.run_period();
    if (has_room(ahead)) return period;
  }
}

std::int64_t Tone::next_take_period() const {
  // The sounding tone ends with the run that finds remaining 1; a player that
  // has not taken its first tone yet takes it at the next run.
  return next_run_ - 1 + std::max<std::int64_t>(player_.remaining(), 1);
}

std::int64_t Tone::next_start_period() const {
  std::int64_t period = next_take_period();
  for (const QueuedTone& tone : player_.pending()) period += tone.length;
  return period;
}

void Tone::stop_now() {
  const bool was_active = player_.active();
  player_.stop();
  next_run_ = tone_period_at(machine_.now()) + 1;
  if (was_active) {
    const SpeakerChange silent{machine_.now(), 0};
    machine_.speaker({&silent, 1});
  }
}

}  // namespace velota
