#include "hosts/desktop/audio_pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velota {

namespace {

constexpr Nanoseconds kJump = 40'000'000;  // beyond this, move at once
constexpr double kTolerance = 500'000.0;   // smoothed error that starts a correction
constexpr double kSmoothing = 1.0 / 32.0;  // per buffer: a few hundred milliseconds

}  // namespace

AudioPacing::AudioPacing(Nanoseconds delay, int sample_rate)
    : delay_(delay), sample_ns_(1e9 / sample_rate) {}

AudioPacing::Step AudioPacing::next(Nanoseconds now, Nanoseconds rendered_until, int samples) {
  Step step{samples, false, 0};
  const Nanoseconds target = now - delay_;
  const Nanoseconds error = rendered_until - target;
  if (!started_ || resuming_ || std::llabs(error) > kJump) {
    // A device that rested through silence starts where it is wanted: no fault.
    if (!resuming_) ++reanchors_;
    started_ = true;
    resuming_ = false;
    step.reanchor = true;
    step.anchor = target;
    smoothed_ = 0.0;
    return step;
  }
  smoothed_ += (static_cast<double>(error) - smoothed_) * kSmoothing;
  if (samples > 1 && std::abs(smoothed_) > kTolerance) {
    // Ahead: let machine time pass more slowly through this buffer.
    const int change = smoothed_ > 0 ? -1 : 1;
    step.render = samples + change;
    // The step's effect is known: take it off now rather than waiting for
    // the average to see it, which would overshoot.
    smoothed_ += change * sample_ns_;
    ++corrections_;
  }
  return step;
}

void stretch(std::span<const std::int16_t> in, std::span<std::int16_t> out) {
  if (out.empty()) return;
  if (in.empty()) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  if (out.size() == 1 || in.size() == 1) {
    std::fill(out.begin(), out.end(), in.front());
    return;
  }
  const double scale = static_cast<double>(in.size() - 1) / static_cast<double>(out.size() - 1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double at = static_cast<double>(i) * scale;
    const std::size_t k = std::min(static_cast<std::size_t>(at), in.size() - 2);
    const double frac = at - static_cast<double>(k);
    const double v = in[k] + (in[k + 1] - in[k]) * frac;
    out[i] = static_cast<std::int16_t>(std::lround(v));
  }
}

}  // namespace velota
