// The speaker's sound as a host plays it: the schedule the game sends,
// rendered into samples from a point on the machine clock on. A host that
// falls behind (the machine slept, the sound device started late, the
// page's tab was hidden) restarts the sound nearer the clock; the restart
// keeps the pitch in force then and every change still to come, so a tone
// held through a stall goes on sounding after it on every host alike.
// Not thread safe: a host that renders on another thread locks around it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/machine.h"
#include "platform/speaker_renderer.h"

namespace velota {

class SpeakerStream {
 public:
  // The first sample sits at machine time `start`.
  SpeakerStream(int sample_rate, Nanoseconds start);

  // Like Machine::speaker.
  void schedule(std::span<const SpeakerChange> changes);
  // The next out.size() samples.
  void render(std::span<std::int16_t> out);
  // Carries on from machine time `at`, with the pitch in force there.
  void restart_at(Nanoseconds at);

  // Machine time of the next sample render() writes.
  Nanoseconds rendered_until() const { return renderer_->rendered_until(); }
  // Whole samples from the next one rendered up to machine time `until`
  // (negative when that is behind it).
  std::int64_t samples_until(Nanoseconds until) const;
  int sample_rate() const { return sample_rate_; }
  // The speaker is off from the next sample on, and no change is to come.
  bool still() const;
  // The pitch in force at the next sample (0: off).
  std::uint32_t in_force() const;

 private:
  void forget_past();

  int sample_rate_;
  std::unique_ptr<SpeakerRenderer> renderer_;
  std::vector<SpeakerChange> changes_;  // still to be rendered, and the one in force
};

}  // namespace velota
