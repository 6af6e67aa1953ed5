// The PC speaker in the page. The page has one thread, so the sound is not
// pulled by the sound device as on the desktop but pushed: whenever the game
// yields, the speaker stream is rendered up to a fixed small delay behind
// the machine clock and handed to the page's sound node (an AudioWorklet),
// which keeps a little queue ahead of the device. Rendering behind the clock
// means every change the tone player sends is rendered where it belongs.
// Plain C++, the page reached through `play`, so the host builds test it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "hosts/common/speaker_stream.h"
#include "platform/machine.h"

namespace velota {

class WebSpeaker {
 public:
  // How far behind the clock the sound is rendered: more than the
  // renderer's look-ahead, so no change comes too late for it.
  static constexpr Nanoseconds kDelay = 5'000'000;
  // Samples in order, full scale at 1.
  using Play = std::function<void(std::span<const float>)>;

  WebSpeaker(int sample_rate, Nanoseconds now, Play play);

  void schedule(std::span<const SpeakerChange> changes);
  // Renders everything up to now - kDelay and plays it.
  void pump(Nanoseconds now);
  // Nothing sounds from what is rendered on, and nothing is to come.
  bool still() const { return stream_.still(); }

 private:
  // The most played at once: further behind, the page was asleep (a hidden
  // tab, a long task) and what it missed is not played; the sound restarts
  // this far behind, with the pitch in force.
  static constexpr Nanoseconds kMostPlayed = 50'000'000;

  SpeakerStream stream_;
  Play play_;
  std::vector<std::int16_t> samples_;
  std::vector<float> out_;
};

}  // namespace velota
