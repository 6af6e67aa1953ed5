// play_tone on the machine's clock: the player runs at every tone-clock period
// boundary of the machine's monotonic time (period p spans
// [p * 2048 / 1193182 s, (p + 1) * 2048 / 1193182 s)), and the speaker
// schedule it implies is sent to the machine ahead of time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/tone_player.h"

namespace velota {

class Failures;

Nanoseconds tone_period_start(std::int64_t period);
std::int64_t tone_period_at(Nanoseconds time);

// Observes what play_tone does, for logs of a run: every tone queued, with
// the period it starts sounding in, and every stop by a call (a zero duration,
// or silence() ending a tone); the player stopping by itself after its last
// tone is not a call and is not reported.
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

  // The speaker changes still to come at the machine's present time, as
  // they were sent to the machine.
  std::vector<SpeakerChange> future_changes();

 private:
  std::vector<SpeakerChange> changes_ahead() const;
  // Runs the player for every period begun since it last ran.
  void catch_up();
  // Yields until fewer than two tones are ahead.
  void wait_for_room();
  // The first period at whose start the player has room for another tone.
  std::int64_t period_room_comes() const;
  // The period whose run takes the first waiting tone.
  std::int64_t next_take_period() const;
  // The period in which a tone appended now starts to sound.
  std::int64_t next_start_period() const;
  void stop_now();

  Machine& machine_;
  Failures& failures_;
  ToneObserver* observer_ = nullptr;
  TonePlayer player_;
  std::int64_t next_run_ = 0;  // period whose player run is still to come
};

}  // namespace velota
