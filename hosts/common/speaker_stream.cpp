/*
 * Keeps its own list of pitch changes beside the renderer, so that the sound can restart at
 * another time without losing a held tone. schedule() feeds both, render() drops entries that are
 * over, and restart_at() trims the list to the new time and builds a new renderer from it. The
 * searches rely on the list being in time order.
 */
#include "hosts/common/speaker_stream.h"

#include <algorithm>

namespace velota {

SpeakerStream::SpeakerStream(int sample_rate, Nanoseconds start)
    : sample_rate_(sample_rate), renderer_(std::make_unique<SpeakerRenderer>(sample_rate, start)) {}

void SpeakerStream::schedule(std::span<const SpeakerChange> changes) {
  if (changes.empty()) return;
  replace_from_first(changes_, changes);
  renderer_->schedule(changes);
}

void SpeakerStream::render(std::span<std::int16_t> out) {
  renderer_->render(out);
  forget_past();
}

void SpeakerStream::restart_at(Nanoseconds at) {
  // The change in force at `at` moves there; the ones before it go.
  const auto first_ahead =
      std::upper_bound(changes_.begin(), changes_.end(), at,
                       [](Nanoseconds t, const SpeakerChange& c) { return t < c.at; });
  const std::uint32_t in_force = first_ahead == changes_.begin() ? 0 : (first_ahead - 1)->divisor;
  changes_.erase(changes_.begin(), first_ahead);
  // Silence needs no entry: in_force() already answers 0 when no change lies at or before the next
  // sample.
  if (in_force != 0) changes_.insert(changes_.begin(), SpeakerChange{at, in_force});
  renderer_ = std::make_unique<SpeakerRenderer>(sample_rate_, at);
  if (!changes_.empty()) renderer_->schedule(changes_);
}

std::int64_t SpeakerStream::samples_until(Nanoseconds until) const {
  // At 48000 samples a second, 10 ms ahead gives 10,000,000 * 48000 / 1,000,000,000 = 480.
  return (until - rendered_until()) * sample_rate_ / 1'000'000'000;
}

bool SpeakerStream::still() const {
  const Nanoseconds next = rendered_until();
  // A change still ahead counts even if it only switches the speaker off.
  return std::none_of(changes_.begin(), changes_.end(),
                      [next](const SpeakerChange& c) { return c.at > next || c.divisor != 0; });
}

std::uint32_t SpeakerStream::in_force() const {
  const Nanoseconds next = rendered_until();
  const auto first_ahead = std::find_if(changes_.begin(), changes_.end(),
                                        [next](const SpeakerChange& c) { return c.at > next; });
  return first_ahead == changes_.begin() ? 0 : (first_ahead - 1)->divisor;
}

void SpeakerStream::forget_past() {
  // Keep the last change at or before the next sample: it is the pitch in force.
  const Nanoseconds before = rendered_until();
  const auto first_ahead = std::find_if(changes_.begin(), changes_.end(),
                                        [before](const SpeakerChange& c) { return c.at > before; });
  // With changes at 10, 20 and 30 and the next sample at 25, only the one at 10 goes.
  if (first_ahead - changes_.begin() > 1) changes_.erase(changes_.begin(), first_ahead - 1);
}

}  // namespace velota
