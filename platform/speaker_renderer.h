// Renders the PC speaker, given as a schedule of SpeakerChange, as mono
// 16-bit samples: a band-limited square wave, phase continuous from tone to
// tone, shaped like a small speaker cone and faded in and out so that the
// speaker starting or stopping does not click.
//
// Sample n of the output sits at machine time offset + n / sample_rate. The
// renderer looks a fraction of a millisecond ahead of the sample it writes,
// so a change should be scheduled a few milliseconds before it is rendered;
// a change that comes later than that is heard as soon as possible.
//
// One thread at a time, like the rest of platform/: a host that renders on
// another thread than the one that schedules locks around both (the
// desktop's SpeakerOutput does, around its SpeakerStream).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/machine.h"

namespace velota {

class SpeakerRenderer {
 public:
  explicit SpeakerRenderer(int sample_rate = 48000, Nanoseconds offset = 0);
  ~SpeakerRenderer();
  SpeakerRenderer(const SpeakerRenderer&) = delete;
  SpeakerRenderer& operator=(const SpeakerRenderer&) = delete;

  // Replaces every change already scheduled at or after changes.front().at
  // with these (sorted by time), like Machine::speaker.
  void schedule(std::span<const SpeakerChange> changes);
  // Writes the next out.size() samples.
  void render(std::span<std::int16_t> out);
  // Machine time of the next sample render() writes.
  Nanoseconds rendered_until() const;

  int sample_rate() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velota
