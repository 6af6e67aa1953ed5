// The PC speaker in the page. The page has one thread, so the sound is not
// pulled by the sound device as on the desktop but pushed: whenever the game
// yields, the speaker schedule is rendered up to a fixed small delay behind
// the machine clock and handed to the page's sound node (an AudioWorklet),
// which keeps a little queue ahead of the device. Rendering behind the clock
// means every change the tone player sends is rendered where it belongs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/machine.h"
#include "platform/speaker_renderer.h"

namespace velota {

class WebSpeaker {
 public:
  // How far behind the clock the sound is rendered: more than the
  // renderer's look-ahead, so no change comes too late for it.
  static constexpr Nanoseconds kDelay = 5'000'000;

  WebSpeaker(int sample_rate, Nanoseconds now);

  void schedule(std::span<const SpeakerChange> changes);
  // Renders everything up to now - kDelay and hands it to the page.
  void pump(Nanoseconds now);

 private:
  // Past this the page was asleep (a hidden tab): what was missed is
  // rendered but not played, so the sound comes back in step.
  static constexpr Nanoseconds kMostPlayed = 50'000'000;
  // Past this (the machine slept) a new renderer starts near the clock.
  static constexpr Nanoseconds kMostRendered = 5'000'000'000;

  std::int64_t samples_between(Nanoseconds from, Nanoseconds to) const;
  void restart_at(Nanoseconds at);

  int sample_rate_;
  std::unique_ptr<SpeakerRenderer> renderer_;
  std::vector<std::int16_t> samples_;
  std::vector<float> out_;
};

}  // namespace velota
