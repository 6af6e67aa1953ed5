// Where the speaker's samples go: a device that asks for one buffer at a
// time and plays it. It only moves samples; what they are (the renderer and
// its pacing) is SpeakerOutput's. Three kinds, tried in the order that
// sound_choice.h gives: PipeWire's own protocol, PulseAudio's own client
// library, and SDL's output for everything else.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "hosts/desktop/sound_choice.h"

namespace velota {

class SoundDevice {
 public:
  // Called on the device's own thread with the buffer to fill, whole. True
  // when the sound is silent from the buffer's end until the next wake():
  // the device may then rest, asking for nothing (and waking neither this
  // program nor the sound server) through the silence.
  using Fill = std::function<bool(std::span<std::int16_t>)>;
  // Whether the silence a fill announced still holds (any thread): a device
  // that rests later than its fill asks again first.
  using Silent = std::function<bool()>;

  virtual ~SoundDevice() = default;
  // Whether it rests through silence; one that does not keeps asking.
  virtual bool rests() const { return false; }
  // Sound is coming: a resting device asks for buffers again (any thread
  // but the device's own).
  virtual void wake() {}
  // Samples the device asks for at a time (its period).
  virtual int buffer_samples() const = 0;
  // Whether its server went away (any thread): it plays no more.
  virtual bool lost() const { return false; }
  // What plays the sound, for the figures and diagnostics.
  virtual std::string description() const = 0;
};

// How long the sound may take to start, every output tried counted: a
// server that takes the connection and never answers (stopped, say) costs
// no more than this, and then SDL's output, which could wait on the same
// server for a minute, is not tried; asked for, it is waited for no longer.
inline constexpr std::chrono::seconds kSoundStartLimit{3};
using SoundDeadline = std::chrono::steady_clock::time_point;

// 16-bit mono at `rate`, asking for `buffer_samples` at a time. Each starts
// asking at once; PipeWire's and PulseAudio's rest through silence, SDL's
// never does; null, with the reason in `error`, when its server does not
// answer by `give_up` (or the build has no such output).
std::unique_ptr<SoundDevice> open_pipewire_device(int rate, int buffer_samples,
                                                  SoundDevice::Fill fill,
                                                  SoundDevice::Silent silent, SoundDeadline give_up,
                                                  std::string* error = nullptr);
std::unique_ptr<SoundDevice> open_pulse_device(int rate, int buffer_samples, SoundDevice::Fill fill,
                                               SoundDevice::Silent silent, SoundDeadline give_up,
                                               std::string* error = nullptr);
std::unique_ptr<SoundDevice> open_sdl_device(int rate, int buffer_samples, SoundDevice::Fill fill,
                                             SoundDeadline give_up, std::string* error = nullptr);

}  // namespace velota
