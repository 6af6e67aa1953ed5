#include "platform/speaker_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>

#include "platform/band_limited_step.h"
#include "platform/pc_timer.h"
#include "platform/wide.h"

namespace velota {

namespace {

constexpr double kPitchClock = pc_timer::pitch_clock;  // a divisor d sounds kPitchClock / d Hz
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

constexpr int kStepTaps = 32;
constexpr double kStepCutoff = 1.0 / 3.0;  // of the sample rate: 16 kHz at 48 kHz
constexpr int kLookahead = kStepTaps / 2;  // a step reaches this far before its instant
constexpr std::size_t kRing = 64;          // > 2 * kLookahead + 2 samples in flight

constexpr double kFadeSeconds = 0.0015;  // start and stop ramps
constexpr double kDcBlockHz = 10.0;
constexpr double kConeLowHz = 120.0;    // a small cone moves little air below this
constexpr double kConeHighHz = 4300.0;  // nor follows the edges above this
constexpr double kButterworthQ = std::numbers::sqrt2 / 2;
constexpr double kLevel = 0.16;  // square amplitude, of full scale
constexpr double kTiny = 1e-20;  // filter state below this is silence

// Second-order section, transposed direct form II (RBJ cookbook coefficients).
class Biquad {
 public:
  static Biquad high_pass(double hz, double rate) { return make(hz, rate, true); }
  static Biquad low_pass(double hz, double rate) { return make(hz, rate, false); }

  double process(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    if (std::abs(z1_) < kTiny && std::abs(z2_) < kTiny) z1_ = z2_ = 0.0;
    return y;
  }

 private:
  static Biquad make(double hz, double rate, bool high) {
    const double w0 = 2.0 * std::numbers::pi * hz / rate;
    const double cos_w0 = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * kButterworthQ);
    const double a0 = 1.0 + alpha;
    Biquad f;
    const double edge = high ? (1.0 + cos_w0) : (1.0 - cos_w0);
    f.b0_ = edge / 2.0 / a0;
    f.b1_ = (high ? -edge : edge) / a0;
    f.b2_ = edge / 2.0 / a0;
    f.a1_ = -2.0 * cos_w0 / a0;
    f.a2_ = (1.0 - alpha) / a0;
    return f;
  }

  double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

// One-pole DC blocker: keeps the square wave's start from leaving an offset.
class DcBlocker {
 public:
  explicit DcBlocker(double rate) : pole_(std::exp(-2.0 * std::numbers::pi * kDcBlockHz / rate)) {}
  double process(double x) {
    const double y = x - last_x_ + pole_ * last_y_;
    last_x_ = x;
    last_y_ = std::abs(y) < kTiny ? 0.0 : y;
    return y;
  }

 private:
  double pole_;
  double last_x_ = 0, last_y_ = 0;
};

// One table for every renderer: it takes milliseconds of trigonometry to
// build, and the desktop makes a new renderer whenever its sound re-anchors.
const BandLimitedStep& shared_step() {
  static const BandLimitedStep step(kStepTaps, kStepCutoff);
  return step;
}

}  // namespace

// The oscillator runs kLookahead samples ahead of the output so that every
// band-limited step is complete before the first sample it reaches is written.
// Phase counts half periods: even half periods are high, odd ones low.
struct SpeakerRenderer::State {
  State(int rate, Nanoseconds offset_ns)
      : sample_rate(rate),
        offset(offset_ns),
        step(shared_step()),
        fade_samples(std::max(1, static_cast<int>(std::lround(kFadeSeconds * rate)))),
        dc(rate),
        cone_low(Biquad::high_pass(kConeLowHz, rate)),
        cone_high(Biquad::low_pass(kConeHighHz, rate)) {}

  void schedule(std::span<const SpeakerChange> changes) { replace_from_first(pending, changes); }

  void render(std::span<std::int16_t> out) {
    for (std::int16_t& sample : out) {
      while (oscillator_time <= written + kLookahead) advance_oscillator();
      sample = next_sample();
    }
  }

  // Sample position of a machine time (exact integer part, then the fraction).
  double position(Nanoseconds at) const {
    const Wide scaled = Wide{at - offset} * sample_rate;
    Wide whole = scaled / kNsPerSecond;
    if (scaled % kNsPerSecond != 0 && scaled < 0) --whole;
    const Wide rest = scaled - whole * kNsPerSecond;
    return static_cast<double>(whole) + static_cast<double>(rest) / kNsPerSecond;
  }

  bool before(Nanoseconds at, std::int64_t sample) const {
    return Wide{at - offset} * sample_rate < Wide{sample} * kNsPerSecond;
  }

  bool audible(std::uint32_t divisor) const {
    return divisor != 0 && kPitchClock / divisor < sample_rate / 2.0;
  }

  double half_period(std::uint32_t divisor) const {
    return divisor * static_cast<double>(sample_rate) / (2.0 * kPitchClock);
  }

  // The fade of the sample at the oscillator's time, then the events of the
  // sample interval that begins there.
  void advance_oscillator() {
    fade_ring[ring(oscillator_time)] = static_cast<float>(fade) / static_cast<float>(fade_samples);
    const std::int64_t end = oscillator_time + 1;
    while (!pending.empty() && before(pending.front().at, end)) {
      const SpeakerChange change = pending.front();
      pending.pop_front();
      const double at = std::max(position(change.at), static_cast<double>(oscillator_time));
      emit_edges_before(at);
      apply(change.divisor, at);
    }
    emit_edges_before(static_cast<double>(end));

    if (sounding != 0) {
      fade = std::min(fade + 1, fade_samples);
      quiet_samples = 0;
    } else if (fade > 0) {
      --fade;
    } else if (running && ++quiet_samples > kLookahead + 1) {
      // Faded out for longer than a step reaches back: let the cone rest.
      set_level(0.0, static_cast<double>(end));
      running = false;
    }
    oscillator_time = end;
  }

  void apply(std::uint32_t divisor, double at) {
    sounding = divisor;
    if (divisor == 0) return;  // the oscillator sounds on while it fades out
    if (running) {
      phase = phase_at(at);
    } else {
      running = true;
      phase = 0.0;
    }
    next_edge = std::floor(phase) + 1.0;
    segment_start = at;
    oscillating = divisor;
    half = half_period(divisor);
    set_level(audible(divisor) ? level_of(std::floor(phase)) : 0.0, at);
  }

  // Phase at `at` in the running segment, kept between the edges already
  // placed and the next one whatever the rounding.
  double phase_at(double at) const {
    if (!audible(oscillating)) return phase + (at - segment_start) / half;
    const double p = phase + (at - segment_start) / half;
    return std::clamp(p, next_edge - 1.0, std::nextafter(next_edge, next_edge - 1.0));
  }

  static double level_of(double half_index) {
    return std::fmod(half_index, 2.0) == 0.0 ? 1.0 : -1.0;
  }

  void emit_edges_before(double until) {
    if (!running || !audible(oscillating)) return;
    for (;;) {
      const double at = segment_start + (next_edge - phase) * half;
      if (at >= until) break;
      set_level(level_of(next_edge), at);
      next_edge += 1.0;
    }
    // Keep the numbers small: move the segment to the last edge placed.
    if (next_edge - phase > 4096.0) {
      const double edge = next_edge - 1.0;
      segment_start += (edge - phase) * half;
      const double shift = 2.0 * std::floor(edge / 2.0);
      phase = edge - shift;
      next_edge -= shift;
    }
  }

  void set_level(double target, double at) {
    if (target != level) put_step(at, target - level);
    level = target;
  }

  void put_step(double at, double height) {
    const double first = std::floor(at);
    const auto base = static_cast<std::int64_t>(first);
    const double fraction = at - first;
    for (int j = 1 - kLookahead; j <= kLookahead; ++j) {
      if (base + j < written) continue;  // before the first sample: never heard
      edges[ring(base + j)] += static_cast<float>(height) * step.at(j - fraction);
    }
    settled[ring(base + kLookahead + 1)] += static_cast<float>(height);
  }

  std::int16_t next_sample() {
    const std::size_t i = ring(written);
    base_level += settled[i];
    const double square = base_level + edges[i];
    settled[i] = 0.0f;
    edges[i] = 0.0f;
    const double x = square * fade_ring[i] * kLevel;
    const double y = cone_high.process(cone_low.process(dc.process(x)));
    ++written;
    return static_cast<std::int16_t>(std::clamp(std::lround(y * 32767.0), -32767L, 32767L));
  }

  static std::size_t ring(std::int64_t sample) {
    return static_cast<std::size_t>(sample) & (kRing - 1);
  }

  const int sample_rate;
  const Nanoseconds offset;
  const BandLimitedStep& step;
  const int fade_samples;

  std::deque<SpeakerChange> pending;  // changes the oscillator has not reached

  std::int64_t written = 0;          // the next output sample
  std::int64_t oscillator_time = 0;  // the next sample interval to run
  std::uint32_t sounding = 0;        // divisor the schedule asks for, 0 silent
  bool running = false;              // the oscillator is on (sounding or fading out)
  std::uint32_t oscillating = 0;     // its divisor
  double segment_start = 0;          // sample position where its pitch began
  double phase = 0;                  // half periods at segment_start
  double next_edge = 1;              // half-period count of the next edge
  double half = 1;                   // samples per half period
  double level = 0;                  // -1, 0 or 1 after the last step placed
  int fade = 0;                      // 0..fade_samples
  int quiet_samples = 0;

  std::array<float, kRing> edges{};    // band-limited parts of steps still to be written
  std::array<float, kRing> settled{};  // step heights that are complete from a sample on
  std::array<float, kRing> fade_ring{};
  float base_level = 0.0f;

  DcBlocker dc;
  Biquad cone_low;
  Biquad cone_high;
};

SpeakerRenderer::SpeakerRenderer(int sample_rate, Nanoseconds offset)
    : state_(std::make_unique<State>(sample_rate, offset)) {}

SpeakerRenderer::~SpeakerRenderer() = default;

void SpeakerRenderer::schedule(std::span<const SpeakerChange> changes) {
  state_->schedule(changes);
}

void SpeakerRenderer::render(std::span<std::int16_t> out) { state_->render(out); }

Nanoseconds SpeakerRenderer::rendered_until() const {
  return state_->offset +
         static_cast<Nanoseconds>(Wide{state_->written} * kNsPerSecond / state_->sample_rate);
}

int SpeakerRenderer::sample_rate() const { return state_->sample_rate; }

}  // namespace velota
