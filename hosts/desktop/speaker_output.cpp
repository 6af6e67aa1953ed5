#include "hosts/desktop/speaker_output.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace velota {

namespace {

// The renderer runs this far behind the machine clock: one device buffer
// and the device's margin (sound_timing).
constexpr Nanoseconds delay_for(int buffer_samples, Nanoseconds margin) {
  return static_cast<Nanoseconds>(buffer_samples) * 1'000'000'000 / SpeakerOutput::kSampleRate +
         margin;
}

// Before a device says what it gave: SDL's output's.
Nanoseconds default_delay() {
  return delay_for(SpeakerOutput::kBufferSamples, sound_timing(SoundOutputKind::sdl).margin_ns);
}

}  // namespace

std::unique_ptr<SpeakerOutput> SpeakerOutput::open(std::function<Nanoseconds()> now,
                                                   std::string* error) {
  SoundChoice choice =
      choose_sound_outputs(std::getenv("VELOTA_SOUND"), std::getenv("SDL_AUDIODRIVER") != nullptr,
                           built_sound_outputs());
  if (!choice.problem.empty()) std::cerr << "velota: " << choice.problem << std::endl;
  auto output = std::make_unique<SpeakerOutput>(std::move(now));
  output->order_ = std::move(choice.order);
  if (!output->connect(true, error)) return nullptr;
  return output;
}

bool SpeakerOutput::connect(bool with_sdl, std::string* error) {
  const char* buffer = std::getenv("VELOTA_SOUND_BUFFER");
  const SoundDeadline give_up = std::chrono::steady_clock::now() + kSoundStartLimit;
  std::string reasons;
  for (const SoundOutputKind kind : order_) {
    if (kind == SoundOutputKind::sdl && !with_sdl) continue;
    // A server that did not answer in time is not asked again through SDL.
    if (std::chrono::steady_clock::now() >= give_up) {
      reasons.append("; the others not tried after that wait");
      break;
    }
    std::string problem;
    const SoundTiming timing = sound_timing(kind);
    if (start(kind, sound_buffer_samples(buffer, timing.buffer_samples), timing.margin_ns, give_up,
              &problem)) {
      // Asked for an output, the player hears which one plays.
      if (std::getenv("VELOTA_SOUND")) {
        std::cerr << "velota: sound through " << description() << std::endl;
      }
      return true;
    }
    if (!reasons.empty()) reasons.append("; ");
    reasons.append(sound_output_name(kind));
    reasons.append(": ");
    reasons.append(problem);
  }
  if (error) *error = reasons;
  return false;
}

bool SpeakerOutput::lost() const {
  const std::scoped_lock lock(device_mutex_);
  return device_ && device_->lost();
}

bool SpeakerOutput::reopen(std::string* error) {
  std::unique_ptr<SoundDevice> gone;
  bool was_sdl = false;
  {
    const std::scoped_lock lock(device_mutex_);
    gone = std::move(device_);
    was_sdl = kind_ == SoundOutputKind::sdl;
  }
  gone.reset();  // its thread ends here, with no lock held that it takes
  // SDL's output only where it was what played: its drivers start over at
  // every try, each keeping a little of SDL's memory for good.
  return connect(was_sdl, error);
}

bool SpeakerOutput::start(SoundOutputKind kind, int buffer_samples, Nanoseconds margin,
                          SoundDeadline give_up, std::string* error) {
  SoundDevice::Fill fill = [this](std::span<std::int16_t> out) { return this->fill(out); };
  SoundDevice::Silent silent = [this] { return this->silent(); };
  std::unique_ptr<SoundDevice> device;
  switch (kind) {
    case SoundOutputKind::pipewire:
      device = open_pipewire_device(kSampleRate, buffer_samples, std::move(fill), std::move(silent),
                                    give_up, error);
      break;
    case SoundOutputKind::pulse:
      device = open_pulse_device(kSampleRate, buffer_samples, std::move(fill), std::move(silent),
                                 give_up, error);
      break;
    case SoundOutputKind::sdl:
      device = open_sdl_device(kSampleRate, buffer_samples, std::move(fill), give_up, error);
      break;
  }
  if (!device) return false;
  // The device may already have asked for a buffer or two with the default
  // delay; the fresh pacing re-anchors at its first.
  {
    const std::scoped_lock lock(mutex_);
    buffer_samples_ = device->buffer_samples();
    device_rests_ = device->rests();
    pacing_ = AudioPacing(delay_for(buffer_samples_, margin), kSampleRate);
  }
  const std::scoped_lock lock(device_mutex_);
  kind_ = kind;
  device_ = std::move(device);
  return true;
}

SpeakerOutput::SpeakerOutput(std::function<Nanoseconds()> now)
    : now_(std::move(now)),
      pacing_(default_delay(), kSampleRate),
      stream_(kSampleRate, now_() - default_delay()) {}

SpeakerOutput::~SpeakerOutput() { device_.reset(); }

std::string SpeakerOutput::description() const {
  const std::scoped_lock lock(device_mutex_);
  std::string text = sound_output_name(kind_);
  if (device_) {
    text.append(": ");
    text.append(device_->description());
  }
  return text;
}

Nanoseconds SpeakerOutput::output_latency() const {
  return pacing_.delay() +
         2 * static_cast<Nanoseconds>(buffer_samples_) * 1'000'000'000 / kSampleRate;
}

std::int64_t SpeakerOutput::corrections() const {
  const std::scoped_lock lock(mutex_);
  return pacing_.corrections();
}

std::int64_t SpeakerOutput::wakes() const {
  const std::scoped_lock lock(mutex_);
  return wakes_;
}

std::int64_t SpeakerOutput::reanchors() const {
  const std::scoped_lock lock(mutex_);
  return pacing_.reanchors();
}

void SpeakerOutput::schedule(std::span<const SpeakerChange> changes) {
  if (changes.empty()) return;
  bool rested = false;
  {
    const std::scoped_lock lock(mutex_);
    stream_.schedule(changes);
    rested = std::exchange(silent_, false);
    if (rested) {
      pacing_.resume();
      ++wakes_;
    }
  }
  // Not under mutex_: a device resting on its own thread asks silent().
  if (rested) {
    const std::scoped_lock lock(device_mutex_);
    if (device_) device_->wake();
  }
}

bool SpeakerOutput::silent() const {
  const std::scoped_lock lock(mutex_);
  return silent_;
}

bool SpeakerOutput::fill(std::span<std::int16_t> out) {
  const Nanoseconds now = now_();
  const std::scoped_lock lock(mutex_);
  const AudioPacing::Step step =
      pacing_.next(now, stream_.rendered_until(), static_cast<int>(out.size()));
  if (step.reanchor) stream_.restart_at(step.anchor);
  if (step.render == static_cast<int>(out.size())) {
    stream_.render(out);
  } else {
    scratch_.resize(static_cast<std::size_t>(step.render));
    stream_.render(scratch_);
    stretch(scratch_, out);
  }
  if (volume_ != kFullVolume) {
    for (std::int16_t& sample : out) {
      sample = static_cast<std::int16_t>(sample * volume_ / kFullVolume);
    }
  }
  // The speaker is off from this buffer's end on and nothing is to come:
  // the buffer holds the last of the sound, and the device may rest after it.
  silent_ = device_rests_ && stream_.still();
  return silent_;
}

void SpeakerOutput::set_volume(int percent) {
  const std::scoped_lock lock(mutex_);
  volume_ = std::clamp(percent, 0, kFullVolume);
}

}  // namespace velota
