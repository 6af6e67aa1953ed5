// The volume on the way to the sound card: every sample scaled, nothing
// else changed. (bench/desktop/volume.sh measures the whole program through
// SDL's disk audio driver; what the game plays there differs from run to
// run, so it is a figure, not a test.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosts/desktop/speaker_output.h"

namespace velota {
namespace {

// The same schedule rendered at each level: every sample is the full
// level's times the percentage, rounded towards zero.
TEST(DesktopSound, EverySampleIsScaledByTheVolume) {
  constexpr Nanoseconds kMs = 1'000'000;
  const SpeakerChange changes[] = {{30 * kMs, 1193180 / 440}, {90 * kMs, 1193180 / 1000}};
  const auto render = [&](int volume) {
    Nanoseconds clock = 20 * kMs;
    SpeakerOutput output([&clock] { return clock; });
    output.set_volume(volume);
    output.schedule(changes);
    std::vector<std::int16_t> all, buffer(256);
    for (int i = 0; i < 40; ++i) {
      output.fill(buffer);
      all.insert(all.end(), buffer.begin(), buffer.end());
      clock += 256 * 1'000'000'000LL / SpeakerOutput::kSampleRate;
    }
    return all;
  };
  const std::vector<std::int16_t> full = render(100);
  ASSERT_GT(*std::max_element(full.begin(), full.end()), 1000);
  for (const int volume : {0, 1, 50, 99}) {
    SCOPED_TRACE(volume);
    const std::vector<std::int16_t> scaled = render(volume);
    ASSERT_EQ(scaled.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      ASSERT_EQ(scaled[i], full[i] * volume / 100) << "sample " << i;
    }
  }
}

// Through silence the device may rest: the fill says so once the last of a
// tone is out, and a tone scheduled after it starts where the delay puts
// it, which the pacing does not count as a fault.
TEST(DesktopSound, SilenceLetsTheDeviceRestAndTheNextToneWakesIt) {
  constexpr Nanoseconds kMs = 1'000'000;
  constexpr int kBuffer = 256;
  constexpr Nanoseconds kBufferNs = kBuffer * 1'000'000'000LL / SpeakerOutput::kSampleRate;
  Nanoseconds clock = 0;
  SpeakerOutput output([&clock] { return clock; });
  std::vector<std::int16_t> buffer(kBuffer);
  const auto sounding = [&] {
    return std::any_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s != 0; });
  };
  const SpeakerChange first[] = {{0, 1193180 / 440}, {30 * kMs, 0}};
  output.schedule(first);
  int buffers_of_tone = 0;
  for (; !output.fill(buffer); clock += kBufferNs) {
    ASSERT_LT(++buffers_of_tone, 40) << "the tone never ended";
  }
  EXPECT_TRUE(output.silent());
  EXPECT_GE(buffers_of_tone * kBufferNs, 30 * kMs - kBufferNs);
  EXPECT_EQ(output.wakes(), 0);
  const std::int64_t reanchors = output.reanchors();

  // The device rests for a second; then the next tone.
  clock += 1000 * kMs;
  const SpeakerChange second[] = {{clock, 1193180 / 1000}, {clock + 30 * kMs, 0}};
  output.schedule(second);
  EXPECT_FALSE(output.silent());
  EXPECT_EQ(output.wakes(), 1);
  // Heard the renderer's delay after its time, give or take a buffer.
  const Nanoseconds scheduled = clock;
  Nanoseconds heard = -1;
  for (int i = 0; i < 40 && heard < 0; ++i, clock += kBufferNs) {
    EXPECT_FALSE(output.fill(buffer));
    if (sounding()) heard = clock;
  }
  ASSERT_GE(heard, 0) << "the tone after the rest was never rendered";
  EXPECT_NEAR(static_cast<double>(heard - scheduled), static_cast<double>(output.render_delay()),
              static_cast<double>(kBufferNs));
  EXPECT_EQ(output.reanchors(), reanchors);
}

}  // namespace
}  // namespace velota
