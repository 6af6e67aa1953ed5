#include "hosts/web/web_speaker.h"

#include <algorithm>
#include <utility>

#include "platform/wide.h"

namespace velota {

namespace {

constexpr Nanoseconds kNsPerSecond = 1'000'000'000;
// A tone has died away once this long has rendered as silence: its fade and
// the cone's ringing are shorter, and a ringing tail around one step of the
// samples has silent stretches shorter than this.
constexpr Nanoseconds kDiedAway = 30'000'000;

Nanoseconds grid_below(Nanoseconds at) {
  const Nanoseconds q = at / WebSpeaker::kGrid;
  return (at % WebSpeaker::kGrid != 0 && at < 0 ? q - 1 : q) * WebSpeaker::kGrid;
}

}  // namespace

WebSpeaker::WebSpeaker(int sample_rate, Nanoseconds now, Play play)
    : sample_rate_(sample_rate),
      start_(grid_below(now - kDelay)),
      stream_(sample_rate, start_),
      play_(std::move(play)),
      quiet_run_(kDiedAway * sample_rate / kNsPerSecond),
      quiet_needed_(quiet_run_) {}

void WebSpeaker::schedule(std::span<const SpeakerChange> changes) { stream_.schedule(changes); }

std::int64_t WebSpeaker::place(Nanoseconds at) const {
  // To the nearest sample: exact where `at` lies a whole number of samples
  // from the start.
  const Wide scaled = Wide{at - start_} * sample_rate_;
  const Wide half = kNsPerSecond / 2;
  return static_cast<std::int64_t>(scaled >= 0 ? (scaled + half) / kNsPerSecond
                                               : -((-scaled + half) / kNsPerSecond));
}

void WebSpeaker::pump(Nanoseconds now, Nanoseconds until) {
  // Behind the present, not behind `until`: a sound rendered ahead covers
  // the next wait, and one behind the clock has no more to go.
  const Nanoseconds restart = now - kDelay - kMostPlayed;
  const Nanoseconds behind = restart - stream_.rendered_until();
  if (behind > kMostSilence || (behind > 0 && stream_.in_force() != 0)) {
    stream_.restart_at(restart);
    next_place_ = place(restart);
  }
  const std::int64_t count = stream_.samples_until(until);
  const std::int64_t present = place(now);
  if (count <= 0) {
    play_(next_place_, {}, present);
    return;
  }
  samples_.resize(static_cast<std::size_t>(count));
  stream_.render(samples_);
  const auto loud = [](std::int16_t s) { return s != 0; };
  const auto first = std::find_if(samples_.begin(), samples_.end(), loud);
  if (first == samples_.end()) {
    quiet_run_ += count;
    play_(next_place_ + count, {}, present);
  } else {
    const auto last = std::find_if(samples_.rbegin(), samples_.rend(), loud).base();
    quiet_run_ = samples_.end() - last;
    out_.resize(static_cast<std::size_t>(last - first));
    std::transform(first, last, out_.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    play_(next_place_ + (first - samples_.begin()), out_, present);
  }
  next_place_ += count;
}

}  // namespace velota
