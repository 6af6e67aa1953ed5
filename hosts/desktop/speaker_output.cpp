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
      renderer_(
          std::make_unique<SpeakerRenderer>(kSampleRate, now_() - delay_for(kBufferSamples))) {}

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
  replace_from_first(changes_, changes);
  renderer_->schedule(changes);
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
      pacing_.next(now, renderer_->rendered_until(), static_cast<int>(out.size()));
  if (step.reanchor) reanchor(step.anchor);
  if (step.render == static_cast<int>(out.size())) {
    renderer_->render(out);
  } else {
    scratch_.resize(static_cast<std::size_t>(step.render));
    renderer_->render(scratch_);
    stretch(scratch_, out);
  }
  if (volume_ != kFullVolume) {
    for (std::int16_t& sample : out) {
      sample = static_cast<std::int16_t>(sample * volume_ / kFullVolume);
    }
  }
  forget_past(renderer_->rendered_until());
}

void SpeakerOutput::set_volume(int percent) {
  const std::scoped_lock lock(mutex_);
  volume_ = std::clamp(percent, 0, kFullVolume);
}

void SpeakerOutput::reanchor(Nanoseconds at) {
  // A new renderer starting at `at`, with the pitch in force then and every
  // change still to come.
  std::vector<SpeakerChange> ahead;
  std::uint32_t in_force = 0;
  for (const SpeakerChange& c : changes_) {
    if (c.at <= at) {
      in_force = c.divisor;
    } else {
      ahead.push_back(c);
    }
  }
  renderer_ = std::make_unique<SpeakerRenderer>(kSampleRate, at);
  changes_.clear();
  if (in_force != 0) changes_.push_back({at, in_force});
  changes_.insert(changes_.end(), ahead.begin(), ahead.end());
  if (!changes_.empty()) renderer_->schedule(changes_);
}

void SpeakerOutput::forget_past(Nanoseconds before) {
  // Keep the last change at or before `before`: it is the pitch in force.
  const auto first_ahead = std::find_if(changes_.begin(), changes_.end(),
                                        [before](const SpeakerChange& c) { return c.at > before; });
  if (first_ahead - changes_.begin() > 1) changes_.erase(changes_.begin(), first_ahead - 1);
}

}  // namespace velota
