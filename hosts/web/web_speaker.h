// The PC speaker in the page. The page has one thread, so the sound is not
// pulled by the sound device as on the desktop but pushed: whenever the game
// yields, the speaker stream is rendered on and what sounds is handed to the
// page's sound node (an AudioWorklet) with its place in the stream. The node
// plays each sample at the place its moment of the machine's clock gives,
// whenever the page woke to send it, so the tones keep the game's timing to
// the sample. The stream is rendered behind the clock, or ahead of it up to
// a deadline before which the game cannot change the schedule (it sleeps).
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
  // The most rendered at once while a tone sounds: further behind the
  // present, the page was asleep (a hidden tab, a long task) and what it
  // missed is not played; the sound restarts this far behind, with the
  // pitch in force. A silence is rendered whole up to a second, so the
  // stream goes on as the game's.
  static constexpr Nanoseconds kMostPlayed = 50'000'000;
  static constexpr Nanoseconds kMostSilence = 1'000'000'000;
  // How far behind the clock the sound is rendered when the schedule may
  // still change: more than the renderer's look-ahead, so no change comes
  // too late for it.
  static constexpr Nanoseconds kDelay = 5'000'000;
  // The stream starts on a whole multiple of this on the machine's clock,
  // so any time on the clock that is a whole multiple of it too lies a whole
  // number of samples from the start at the usual rates (24 kHz and up).
  static constexpr Nanoseconds kGrid = 10'000'000;
  // Each stretch that sounds, in order, full scale at 1: `first` is the
  // place of its first sample in the stream (samples from the start), and
  // `present` the place of the machine's present moment, by which the sound
  // node first ties the stream to its own clock.
  using Play =
      std::function<void(std::int64_t first, std::span<const float> samples, std::int64_t present)>;

  WebSpeaker(int sample_rate, Nanoseconds now, Play play);

  void schedule(std::span<const SpeakerChange> changes);
  // Renders everything up to `until` and plays what sounds in it. `until`
  // is now - kDelay, or later where nothing can change the schedule before.
  void pump(Nanoseconds now, Nanoseconds until);
  void pump(Nanoseconds now) { pump(now, now - kDelay); }
  // Nothing sounds from what is rendered on, and nothing is to come.
  bool still() const { return stream_.still(); }
  // A tone sounds or dies away from what is rendered on: more must be
  // rendered soon.
  bool sounding() const { return !still() || quiet_run_ < quiet_needed_; }
  Nanoseconds rendered_until() const { return stream_.rendered_until(); }
  // The place in the stream of machine time `at`.
  std::int64_t place(Nanoseconds at) const;

 private:
  int sample_rate_;
  Nanoseconds start_;
  SpeakerStream stream_;
  Play play_;
  std::int64_t next_place_ = 0;  // of the next sample rendered
  std::int64_t quiet_run_;       // silent samples at the end of what is rendered
  std::int64_t quiet_needed_;    // after which a tone has died away
  std::vector<std::int16_t> samples_;
  std::vector<float> out_;
};

}  // namespace velota
