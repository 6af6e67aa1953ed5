/*
 * Renders scheduled speaker changes into float samples, kDelay behind the clock, and hands them to
 * the play callback at each pump.
 */
#include "hosts/web/web_speaker.h"

#include <algorithm>
#include <utility>

namespace velota {

WebSpeaker::WebSpeaker(int sample_rate, Nanoseconds now, Play play)
    : stream_(sample_rate, now - kDelay), play_(std::move(play)) {}

void WebSpeaker::schedule(std::span<const SpeakerChange> changes) { stream_.schedule(changes); }

void WebSpeaker::pump(Nanoseconds now) {
  const Nanoseconds until = now - kDelay;
  // With 100 ms rendered and now at 205 ms, until is 200 ms: the stream restarts at 150 ms and 50
  // ms is played.
  if (until - stream_.rendered_until() > kMostPlayed) stream_.restart_at(until - kMostPlayed);
  const std::int64_t count = stream_.samples_until(until);
  if (count <= 0) return;
  samples_.resize(static_cast<std::size_t>(count));
  stream_.render(samples_);
  out_.resize(samples_.size());
  std::transform(samples_.begin(), samples_.end(), out_.begin(),
                 [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
  play_(out_);
}

}  // namespace velota
