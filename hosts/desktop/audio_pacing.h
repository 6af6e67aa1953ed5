// Keeps the speaker's sound a fixed small delay behind the machine clock.
// The audio device asks for samples by its own crystal, which drifts from
// the monotonic clock by some parts per million: left alone, the delay
// would grow or shrink by seconds over hours. At each buffer the device
// asks for, the pacing compares where the renderer stands with where it
// should stand and, once the smoothed difference passes half a millisecond,
// renders one sample more or fewer into the buffer (stretched to its size,
// a pitch change of well under one percent for one buffer). A jump that no
// gentle step can mend (the device started late, the machine slept) moves
// the renderer to the right place at once.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace velota {

class AudioPacing {
 public:
  AudioPacing(Nanoseconds delay, int sample_rate);

  struct Step {
    int render = 0;          // machine samples to render for this buffer
    bool reanchor = false;   // first move the renderer to `anchor`
    Nanoseconds anchor = 0;  // machine time of the buffer's first sample
  };
  // For a buffer of `samples`, asked for at machine time `now`, with the
  // renderer's next sample at `rendered_until`.
  Step next(Nanoseconds now, Nanoseconds rendered_until, int samples);

  // The device rested and asks again: its next buffer starts where the
  // renderer is wanted then, which is not counted as a re-anchor.
  void resume() { resuming_ = true; }

  Nanoseconds delay() const { return delay_; }
  std::int64_t corrections() const { return corrections_; }
  std::int64_t reanchors() const { return reanchors_; }

 private:
  Nanoseconds delay_;
  double sample_ns_;
  double smoothed_ = 0.0;
  bool started_ = false;
  bool resuming_ = false;
  std::int64_t corrections_ = 0;
  std::int64_t reanchors_ = 0;
};

// Linear resampling of `in` onto `out` (first and last samples kept).
void stretch(std::span<const std::int16_t> in, std::span<std::int16_t> out);

}  // namespace velota
