#include "hosts/web/web_speaker.h"

#include <algorithm>

#include "hosts/web/page_bridge.h"

namespace velota {

WebSpeaker::WebSpeaker(int sample_rate, Nanoseconds now)
    : sample_rate_(sample_rate),
      renderer_(std::make_unique<SpeakerRenderer>(sample_rate, now - kDelay)) {}

void WebSpeaker::schedule(std::span<const SpeakerChange> changes) {
  if (!changes.empty()) renderer_->schedule(changes);
}

std::int64_t WebSpeaker::samples_between(Nanoseconds from, Nanoseconds to) const {
  return (to - from) * sample_rate_ / 1'000'000'000;
}

void WebSpeaker::pump(Nanoseconds now) {
  const Nanoseconds until = now - kDelay;
  if (until - renderer_->rendered_until() > kMostRendered) restart_at(until - kMostPlayed);
  std::int64_t count = samples_between(renderer_->rendered_until(), until);
  if (count <= 0) return;
  const std::int64_t most = samples_between(0, kMostPlayed);
  while (count > most) {
    // Missed while the page slept: rendered to keep the tones in step, dropped.
    const std::int64_t dropped = std::min<std::int64_t>(count - most, most);
    samples_.resize(static_cast<std::size_t>(dropped));
    renderer_->render(samples_);
    count -= dropped;
  }
  samples_.resize(static_cast<std::size_t>(count));
  renderer_->render(samples_);
  out_.resize(samples_.size());
  std::transform(samples_.begin(), samples_.end(), out_.begin(),
                 [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
  page::play_samples(out_.data(), static_cast<int>(out_.size()));
}

void WebSpeaker::restart_at(Nanoseconds at) {
  // Starts silent: the game sounds a tone every frame, so the next one
  // brings the sound back.
  renderer_ = std::make_unique<SpeakerRenderer>(sample_rate_, at);
}

}  // namespace velota
