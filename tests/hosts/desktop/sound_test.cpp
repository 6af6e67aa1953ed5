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

}  // namespace
}  // namespace velota
