/*
 * Renders schedules of timed divisor changes to 16-bit samples and judges the sound by
 * measurement: zero crossings for pitch, peaks for level, jumps between neighbours for clicks, and
 * a Fourier sum for aliasing. A renderer takes changes through schedule and hands out samples
 * through render, each call going on where the last one ended. Tests that split either step
 * therefore keep one renderer, while render_schedule starts a new one per run. Times are
 * nanoseconds; divisor 0 is silence, and another divisor stands for 1193180 / divisor hertz.
 */
#include "platform/speaker_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace velota {
namespace {

constexpr int kRate = 48000;
constexpr Nanoseconds kMs = 1'000'000;
// Integer division gives 2711, which sounds at about 440.1 Hz.
constexpr std::uint32_t kA440 = 1193180 / 440;

// The vector's length sets how much is rendered. The renderer comes by reference because the call
// moves its position on.
std::vector<std::int16_t> render(SpeakerRenderer& renderer, int samples) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
  renderer.render(out);
  return out;
}

std::vector<std::int16_t> render_schedule(const std::vector<SpeakerChange>& changes, int samples) {
  SpeakerRenderer renderer(kRate);
  renderer.schedule(changes);
  return render(renderer, samples);
}

// Multiplies before dividing, since whole seconds would lose everything below one: 10 ms is
// 10,000,000 * 48000 / 1,000,000,000 = sample 480. Fractions round down.
int sample_at(Nanoseconds time) { return static_cast<int>(time * kRate / 1'000'000'000); }

// Rising zero crossings in [from, to).
int rising_crossings(const std::vector<std::int16_t>& s, int from, int to) {
  int count = 0;
  // Needs a negative sample right before, so a stretch of zeros counts at most once and silence
  // not at all.
  for (int i = from + 1; i < to; ++i) count += s[i - 1] < 0 && s[i] >= 0;
  return count;
}

int largest_jump(const std::vector<std::int16_t>& s, int from, int to) {
  int jump = 0;
  // Starts at 1 or later because each step reads the sample before it.
  for (int i = std::max(from, 1); i < to; ++i) jump = std::max(jump, std::abs(s[i] - s[i - 1]));
  return jump;
}

int peak(const std::vector<std::int16_t>& s) {
  int p = 0;
  for (std::int16_t v : s) p = std::max(p, std::abs(int{v}));
  return p;
}

// Share of a Hann-windowed stretch's power that lies below `hz`.
double share_below(const std::vector<std::int16_t>& s, int from, int length, double hz) {
  std::vector<double> x(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    // The window fades both ends to zero. Without it, a tone cut off in mid-cycle would smear
    // power over the spectrum and into the low band.
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / length);
    x[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(from + i)] * w;
  }
  double total = 0, low = 0;
  // A direct Fourier sum; for real samples the bins up to half the length hold the whole spectrum.
  // Bin k lies at k * kRate / length, so 4800 samples give 10 Hz steps and bins 0 to 199 count as
  // below 2000 Hz. The work grows with the square of the length.
  for (int k = 0; k <= length / 2; ++k) {
    double re = 0, im = 0;
    for (int i = 0; i < length; ++i) {
      const double a = 2 * std::numbers::pi * k * i / length;
      re += x[static_cast<std::size_t>(i)] * std::cos(a);
      im -= x[static_cast<std::size_t>(i)] * std::sin(a);
    }
    const double power = re * re + im * im;
    total += power;
    if (k * static_cast<double>(kRate) / length < hz) low += power;
  }
  // All-zero samples give 0 instead of dividing zero by zero.
  return total == 0 ? 0 : low / total;
}

TEST(SpeakerRenderer, SilenceIsZeros) {
  for (const auto& changes :
       {std::vector<SpeakerChange>{}, std::vector<SpeakerChange>{{0, 0}, {10 * kMs, 0}}}) {
    const auto out = render_schedule(changes, kRate / 10);
    EXPECT_EQ(peak(out), 0);
  }
}

TEST(SpeakerRenderer, SoundsThePitchOfTheDivisor) {
  const auto out = render_schedule({{0, kA440}, {1000 * kMs, 0}}, kRate);
  // Half a second of steady tone after the cone has settled.
  EXPECT_NEAR(rising_crossings(out, kRate / 4, 3 * kRate / 4), 220, 2);
}

TEST(SpeakerRenderer, StartsAndStopsAtTheScheduledTimes) {
  const Nanoseconds start = 20 * kMs, stop = 60 * kMs;
  const auto out = render_schedule({{start, kA440}, {stop, 0}}, kRate / 10);
  // Leaves 16 samples, a third of a millisecond, for sound that sets in slightly early: the start
  // is sample 960, and samples 0 to 943 must be zero.
  EXPECT_EQ(peak({out.begin(), out.begin() + sample_at(start) - 16}), 0);
  EXPECT_GT(peak({out.begin() + sample_at(start), out.begin() + sample_at(start) + 96}), 500);
  // After the fade and the cone's ring-down, quiet again.
  EXPECT_LT(peak({out.begin() + sample_at(stop + 25 * kMs), out.end()}), 50);
}

TEST(SpeakerRenderer, OffsetPlacesSampleZeroAtItsMachineTime) {
  const Nanoseconds offset = 5000 * kMs;
  SpeakerRenderer renderer(kRate, offset);
  renderer.schedule(std::vector<SpeakerChange>{{offset + 10 * kMs, kA440}, {offset + 30 * kMs, 0}});
  EXPECT_EQ(renderer.rendered_until(), offset);
  const auto out = render(renderer, kRate / 20);
  // 2400 samples at 48000 a second are 50 ms, counted from the offset and not from zero.
  EXPECT_EQ(renderer.rendered_until(), offset + 50 * kMs);
  EXPECT_EQ(peak({out.begin(), out.begin() + sample_at(10 * kMs) - 16}), 0);
  EXPECT_GT(peak({out.begin() + sample_at(10 * kMs), out.begin() + sample_at(30 * kMs)}), 500);
}

TEST(SpeakerRenderer, HighTonesHardlyAliasIntoTheLowBand) {
  // Pitches whose odd harmonics would fold back below 2 kHz if edges fell on whole samples.
  for (const std::uint32_t divisor : {121u, 99u, 85u, 74u}) {  // 9.9 to 16.1 kHz
    SCOPED_TRACE(divisor);
    // The measured stretch runs from sample 9600 to 14400, well inside the tone, so neither its
    // start nor its stop adds low-frequency power.
    const auto out = render_schedule({{0, divisor}, {500 * kMs, 0}}, kRate / 2);
    EXPECT_LT(share_below(out, kRate / 5, 4800, 2000.0), 1e-4);
  }
}

TEST(SpeakerRenderer, TonesAboveHalfTheRateAreSilent) {
  // Divisor 36 is about 33 kHz, above the 24 kHz that this rate can carry.
  const auto out = render_schedule({{0, 36}, {100 * kMs, 0}}, kRate / 10);
  EXPECT_LT(peak(out), 50);
}

TEST(SpeakerRenderer, ChunkedRenderingEqualsOneShot) {
  const std::vector<SpeakerChange> changes{
      {3 * kMs, kA440}, {13 * kMs, 1193180 / 200}, {20 * kMs, 0},     {21 * kMs, 1193180 / 37},
      {90 * kMs, 0},    {200 * kMs, 99},           {230 * kMs, 2711}, {260 * kMs, 0}};
  const int total = 3 * kRate / 10;
  const auto whole = render_schedule(changes, total);

  SpeakerRenderer chunked(kRate);
  chunked.schedule(changes);
  std::vector<std::int16_t> pieces;
  // Piece sizes run 1, 8, 57, 400, 256 and so on, between 1 and 509 and never 0, so the loop moves
  // on each time. The last piece is trimmed to end exactly at the total.
  for (int size = 1; static_cast<int>(pieces.size()) < total; size = size * 7 % 509 + 1) {
    const auto piece = render(chunked, std::min(size, total - static_cast<int>(pieces.size())));
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  // Exact equality: whatever the renderer carries over between calls must not depend on where the
  // pieces are cut.
  EXPECT_EQ(pieces, whole);
}

TEST(SpeakerRenderer, ScheduleSentAheadPieceByPieceEqualsAllAtOnce) {
  // A tone player sends the future and later replaces its end; the renderer,
  // kept a little behind, must hear the same as with the final schedule.
  const std::vector<SpeakerChange> final_changes{
      {10 * kMs, kA440}, {20 * kMs, 1193180 / 300}, {30 * kMs, 0}};
  const auto whole = render_schedule(final_changes, kRate / 10);

  SpeakerRenderer renderer(kRate);
  renderer.schedule(std::vector<SpeakerChange>{{10 * kMs, kA440}, {20 * kMs, 0}});
  // Stops at 15 ms, before the provisional end at 20 ms is rendered, so that end can still be
  // replaced without a trace.
  auto out = render(renderer, sample_at(15 * kMs));
  // The first new change falls on the old stop at 20 ms and replaces it, while the tone already
  // sounding since 10 ms stays.
  renderer.schedule(std::vector<SpeakerChange>{{20 * kMs, 1193180 / 300}, {30 * kMs, 0}});
  const auto rest = render(renderer, kRate / 10 - static_cast<int>(out.size()));
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_EQ(out, whole);
}

TEST(SpeakerRenderer, LateChangeIsHeardAtOnce) {
  SpeakerRenderer renderer(kRate);
  // Rendered only to move the position to 10 ms, which puts the change at 5 ms in the past.
  render(renderer, sample_at(10 * kMs));
  renderer.schedule(std::vector<SpeakerChange>{{5 * kMs, kA440}, {30 * kMs, 0}});
  const auto out = render(renderer, sample_at(10 * kMs));
  EXPECT_GT(peak({out.begin(), out.begin() + 96}), 500);
}

TEST(SpeakerRenderer, NoClickWhenTheSpeakerStartsOrStops) {
  // A low tone has long halves: a stop anywhere inside one, away from the
  // tone's own edges, must not sound an edge of its own.
  const std::uint32_t low = 1193180 / 60;
  // Half a cycle of the low tone, about 8.3 ms. Widening low first keeps the product of some 2 *
  // 10^13 from overflowing 32 bits.
  const Nanoseconds half = Nanoseconds{low} * 1'000'000'000 / (2 * 1193180);
  const auto steady = render_schedule({{0, low}, {1000 * kMs, 0}}, kRate);
  // The yardstick: the biggest step an ordinary edge of this tone makes once it is steady. Starts
  // and stops must stay below a third of it.
  const int edge_jump = largest_jump(steady, kRate / 2, kRate);
  const Nanoseconds start = 10 * kMs;
  // Tries stops 1 ms apart within the thirteenth half cycle, at least 2 ms from the edges on both
  // sides, so a large jump can only come from the stop itself.
  for (Nanoseconds stop = start + 12 * half + 2 * kMs; stop < start + 13 * half - 2 * kMs;
       stop += kMs) {
    SCOPED_TRACE(stop);
    const auto out = render_schedule({{start, low}, {stop, 0}}, kRate / 5);
    EXPECT_LT(largest_jump(out, sample_at(start) - 16, sample_at(start) + 48), edge_jump / 3);
    EXPECT_LT(largest_jump(out, sample_at(stop) - 16, sample_at(stop) + 480), edge_jump / 3);
  }
}

TEST(SpeakerRenderer, BackToBackTonesJoinWithoutAGap) {
  const Nanoseconds change = 50 * kMs;
  const auto out =
      render_schedule({{0, kA440}, {change, 1193180 / 660}, {100 * kMs, 0}}, kRate / 10);
  const int steady_jump = largest_jump(out, sample_at(20 * kMs), sample_at(45 * kMs));
  // The switch to 660 Hz may step at most a tenth more than the steady tone's own edges.
  EXPECT_LE(largest_jump(out, sample_at(change) - 48, sample_at(change) + 48),
            steady_jump * 11 / 10);
  // The level does not dip across the change: the tone sounds on.
  const int steady_peak =
      peak({out.begin() + sample_at(20 * kMs), out.begin() + sample_at(45 * kMs)});
  // The window of 72 samples is about one cycle of 660 Hz, so a tone that sounds on shows a full
  // peak in it.
  EXPECT_GT(peak({out.begin() + sample_at(change) - 24, out.begin() + sample_at(change) + 48}),
            steady_peak * 7 / 10);
}

TEST(SpeakerRenderer, PeaksStayWellUnderFullScale) {
  for (const int hz : {37, 60, 110, 440, 1000, 3000, 8000}) {
    SCOPED_TRACE(hz);
    const auto out =
        render_schedule({{0, static_cast<std::uint32_t>(1193180 / hz)}, {200 * kMs, 0}}, kRate / 4);
    EXPECT_LT(peak(out), 32767 / 2);
    // The lower bound on loudness applies only from 110 to 3000 Hz; the other pitches are held to
    // the upper bound alone.
    if (hz >= 110 && hz <= 3000) {
      EXPECT_GT(peak(out), 32767 / 10);
    }
  }
}

}  // namespace
}  // namespace velota
