// When the page's speaker feeder says nothing more will sound: the page
// lets the game sleep through its polls and puts the sound device to rest
// only then, so a tone still sounding or still to come is never cut.
#include "hosts/web/web_speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace velota {
namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr std::uint32_t kA = 1193180 / 440;

struct StillCase {
  const char* what;
  std::vector<SpeakerChange> changes;
  Nanoseconds pumped_to;
  bool still;
};

TEST(WebSpeakerTest, StillOnlyWhenNothingSoundsNorIsToCome) {
  const Nanoseconds after_delay = WebSpeaker::kDelay;
  const StillCase cases[] = {
      {"nothing scheduled", {}, 20 * kMs, true},
      {"a tone still to come", {{30 * kMs, kA}, {60 * kMs, 0}}, 20 * kMs, false},
      {"a tone sounding", {{10 * kMs, kA}, {60 * kMs, 0}}, 40 * kMs, false},
      {"its end rendered", {{10 * kMs, kA}, {60 * kMs, 0}}, 61 * kMs + after_delay, true},
      {"a tone never ended", {{10 * kMs, kA}}, 500 * kMs, false},
      {"a second tone after the first's end",
       {{10 * kMs, kA}, {20 * kMs, 0}, {90 * kMs, kA}, {95 * kMs, 0}},
       50 * kMs,
       false},
  };
  for (const StillCase& c : cases) {
    WebSpeaker speaker(48000, 0, [](std::span<const float>) {});
    speaker.schedule(c.changes);
    for (Nanoseconds t = 0; t <= c.pumped_to; t += 4 * kMs) speaker.pump(t);
    speaker.pump(c.pumped_to);
    EXPECT_EQ(speaker.still(), c.still) << c.what;
  }
}

}  // namespace
}  // namespace velota
