#include "hosts/desktop/speaker_output.h"

#include <algorithm>

#include "hosts/desktop/quiet_standard_error.h"

namespace velota {

namespace {

// The renderer runs this far behind the machine clock: one device buffer,
// the renderer's look-ahead and room for the device asking early.
constexpr Nanoseconds delay_for(int buffer_samples) {
  return static_cast<Nanoseconds>(buffer_samples) * 1'000'000'000 / SpeakerOutput::kSampleRate +
         4'500'000;
}

}  // namespace

std::unique_ptr<SpeakerOutput> SpeakerOutput::open(std::function<Nanoseconds()> now,
                                                   std::string& error) {
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  auto output = std::make_unique<SpeakerOutput>(std::move(now));
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &SpeakerOutput::callback;
  want.userdata = output.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (output->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  output->buffer_samples_ = have.samples;
  output->pacing_ = AudioPacing(delay_for(have.samples), kSampleRate);
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

SpeakerOutput::SpeakerOutput(std::function<Nanoseconds()> now)
    : now_(std::move(now)),
      pacing_(delay_for(kBufferSamples), kSampleRate),
      stream_(kSampleRate, now_() - delay_for(kBufferSamples)) {}

SpeakerOutput::~SpeakerOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

Nanoseconds SpeakerOutput::output_latency() const {
  return pacing_.delay() +
         2 * static_cast<Nanoseconds>(buffer_samples_) * 1'000'000'000 / kSampleRate;
}

std::int64_t SpeakerOutput::corrections() const {
  const std::scoped_lock lock(mutex_);
  return pacing_.corrections();
}

std::int64_t SpeakerOutput::reanchors() const {
  const std::scoped_lock lock(mutex_);
  return pacing_.reanchors();
}

void SpeakerOutput::schedule(std::span<const SpeakerChange> changes) {
  if (changes.empty()) return;
  const std::scoped_lock lock(mutex_);
  stream_.schedule(changes);
}

void SpeakerOutput::callback(void* self, Uint8* stream, int bytes) {
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  static_cast<SpeakerOutput*>(self)->fill(
      {samples, static_cast<std::size_t>(bytes) / sizeof(std::int16_t)});
}

void SpeakerOutput::fill(std::span<std::int16_t> out) {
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
}

void SpeakerOutput::set_volume(int percent) {
  const std::scoped_lock lock(mutex_);
  volume_ = std::clamp(percent, 0, kFullVolume);
}

}  // namespace velota
