// The PC speaker on the host's sound device: 48 kHz mono, a small device
// buffer, and the speaker schedule rendered a fixed delay behind the
// machine clock, so that a change is heard where the schedule puts it.
// Sound never paces the game: the schedule is made on the machine's clock
// by the tone player, and this only plays it. The device (sound_device.h)
// only moves the samples.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hosts/common/speaker_stream.h"
#include "hosts/desktop/audio_pacing.h"
#include "hosts/desktop/sound_device.h"
#include "platform/machine.h"

namespace velota {

class SpeakerOutput {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kBufferSamples = 256;  // until a device says

  // Opens the first output of choose_sound_outputs (VELOTA_SOUND,
  // SDL_AUDIODRIVER) that plays, with VELOTA_SOUND_BUFFER's buffer, within
  // kSoundStartLimit; null, with the reasons in `error`, when none does.
  // `now` is the machine clock (any thread).
  static std::unique_ptr<SpeakerOutput> open(std::function<Nanoseconds()> now,
                                             std::string* error = nullptr);
  explicit SpeakerOutput(std::function<Nanoseconds()> now);
  // Whether the output's server went away (any thread).
  bool lost() const;
  // Lets go of the output and opens one again as open() does, SDL's only
  // where it was SDL's (not on the game's thread, which never waits for
  // the sound): false, with the reasons, while none answers. Sound
  // scheduled meanwhile is kept.
  bool reopen(std::string* error = nullptr);
  ~SpeakerOutput();
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  // Like Machine::speaker (any thread).
  void schedule(std::span<const SpeakerChange> changes);
  // The level in percent of the full one, which is the default (any thread).
  static constexpr int kFullVolume = 100;
  void set_volume(int percent);

  // What the device gave: samples per buffer, and the time from a change on
  // the machine clock to its sound leaving the device (the renderer's delay
  // plus two device buffers).
  int buffer_samples() const { return buffer_samples_; }
  // The output that plays: "pulse: PulseAudio (requests of 256 samples)".
  std::string description() const;
  Nanoseconds output_latency() const;
  Nanoseconds render_delay() const { return pacing_.delay(); }
  std::int64_t corrections() const;
  std::int64_t reanchors() const;
  // Sounds scheduled after a silence the device could rest through.
  std::int64_t wakes() const;

  // One buffer as the device asks for it (the audio thread; public for
  // tests); true when the sound is silent from its end until the next
  // schedule, which wakes a device that rested meanwhile.
  bool fill(std::span<std::int16_t> out);
  // Whether the silence the last fill announced holds (any thread).
  bool silent() const;

 private:
  bool connect(bool with_sdl, std::string* error);
  bool start(SoundOutputKind kind, int buffer_samples, Nanoseconds margin, SoundDeadline give_up,
             std::string* error = nullptr);

  std::function<Nanoseconds()> now_;
  SoundOutputKind kind_ = SoundOutputKind::sdl;
  int buffer_samples_ = kBufferSamples;
  mutable std::mutex mutex_;  // guards everything below
  AudioPacing pacing_;
  SpeakerStream stream_;
  std::vector<std::int16_t> scratch_;
  int volume_ = kFullVolume;
  bool device_rests_ = true;  // until a device says
  bool silent_ = false;       // the last fill said so, and nothing was scheduled since
  std::int64_t wakes_ = 0;
  std::vector<SoundOutputKind> order_;  // the outputs to try, best first
  // Last: it calls fill until it is gone. Its own lock, never held with
  // mutex_ (the device's thread takes that in fill).
  mutable std::mutex device_mutex_;
  std::unique_ptr<SoundDevice> device_;
};

}  // namespace velota
