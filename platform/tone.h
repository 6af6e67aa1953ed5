// play_tone on the machine's clock: the player runs at every tone-clock period
// boundary of the machine's monotonic time (period p spans
// [p * 2048 / 1193182 s, (p + 1) * 2048 / 1193182 s)), and the speaker
// schedule it implies is sent to the machine ahead of time.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/tone_player.h"

namespace velota {

class Failures;

constexpr double kToneClockHz = 1193182.0 / 2048.0;
Nanoseconds tone_period_start(std::int64_t period);
std::int64_t tone_period_at(Nanoseconds time);

// Observes what play_tone does, for logs of a run.
class ToneObserver {
 public:
  virtual ~ToneObserver() = default;
  virtual void tone_queued(int frequency, int periods, std::int64_t start_period) = 0;
  virtual void tone_stopped(std::int64_t period) = 0;
};

class Tone {
 public:
  Tone(Machine& machine, Failures& failures);

  void play_tone(std::int16_t frequency, float duration);
  // Silences the speaker and gives the timer back (program end).
  void silence();
  void set_observer(ToneObserver* observer) { observer_ = observer; }

  // The player as it stands at the machine's present time.
  const TonePlayer& player();

 private:
  Machine& machine_;
  Failures& failures_;
  ToneObserver* observer_ = nullptr;
  TonePlayer player_;
  std::int64_t next_run_ = 0;  // period whose player run is still to come
};

}  // namespace velota
