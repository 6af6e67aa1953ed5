// The desktop's sound output and the page's speaker feeder both play the
// common speaker stream. The same schedule through the same stall (the
// machine asleep, the host given no turn) must come out the same on both:
// each restarts near the clock with the pitch in force, not silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/desktop/speaker_output.h"
#include "hosts/web/web_speaker.h"

namespace velota {
namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr int kRate = SpeakerOutput::kSampleRate;
constexpr int kBuffer = 256;
constexpr std::size_t kCompared = 2048;  // samples after the stall
constexpr Nanoseconds kStallFrom = 1000 * kMs;
constexpr std::uint32_t kA = 1193180 / 440, kE = 1193180 / 660;

// The desktop: the device asks for a buffer every 256 samples of machine
// time, and for none during the stall.
std::vector<std::int16_t> desktop_after(const std::vector<SpeakerChange>& changes,
                                        Nanoseconds stall) {
  Nanoseconds clock = 0;
  SpeakerOutput output([&clock] { return clock; });
  output.schedule(changes);
  std::vector<std::int16_t> buffer(kBuffer), after;
  const Nanoseconds buffer_ns = kBuffer * 1'000'000'000LL / kRate;
  for (; clock < kStallFrom; clock += buffer_ns) output.fill(buffer);
  clock += stall;
  while (after.size() < kCompared) {
    output.fill(buffer);
    after.insert(after.end(), buffer.begin(), buffer.end());
    clock += buffer_ns;
  }
  after.resize(kCompared);
  return after;
}

// The page: the game yields every few milliseconds, and not at all during
// the stall.
std::vector<std::int16_t> page_after(const std::vector<SpeakerChange>& changes, Nanoseconds stall) {
  // The stream as the sound node plays it: each stretch at its place.
  std::vector<float> played;
  WebSpeaker speaker(kRate, 0,
                     [&played](std::int64_t first, std::span<const float> samples, std::int64_t) {
                       const auto at = static_cast<std::size_t>(first);
                       if (played.size() < at + samples.size()) played.resize(at + samples.size());
                       std::copy(samples.begin(), samples.end(), played.begin() + at);
                     });
  speaker.schedule(changes);
  Nanoseconds clock = 0;
  for (; clock < kStallFrom; clock += 4 * kMs) speaker.pump(clock);
  clock += stall;
  // Where the sound goes on: it restarts kMostPlayed behind the clock.
  const auto before =
      static_cast<std::size_t>(speaker.place(clock - WebSpeaker::kDelay - WebSpeaker::kMostPlayed));
  for (Nanoseconds t = clock; t < clock + 100 * kMs; t += 4 * kMs) speaker.pump(t);
  played.resize(std::max(played.size(), before + kCompared));
  std::vector<std::int16_t> after;
  for (std::size_t i = before; i < before + kCompared; ++i) {
    after.push_back(static_cast<std::int16_t>(played[i] * 32768.0f));
  }
  return after;
}

int loudest(const std::vector<std::int16_t>& samples) {
  int most = 0;
  for (const std::int16_t s : samples) most = std::max(most, std::abs(int{s}));
  return most;
}

TEST(SpeakerStall, BothHostsSoundTheSameAfterTheSameStall) {
  struct Case {
    std::string what;
    Nanoseconds stall;
    std::vector<SpeakerChange> changes;
    bool sounding;  // after the stall
  };
  const std::vector<Case> cases = {
      {"a short stall in a held tone", 100 * kMs, {{100 * kMs, kA}}, true},
      {"a long stall in a held tone", 8000 * kMs, {{100 * kMs, kA}}, true},
      {"the tone changed during the stall", 8000 * kMs, {{100 * kMs, kA}, {3000 * kMs, kE}}, true},
      {"a stall of ten minutes", 600'000 * kMs, {{100 * kMs, kA}}, true},
      {"the tone ended during the stall", 8000 * kMs, {{100 * kMs, kA}, {2000 * kMs, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int16_t> desktop = desktop_after(c.changes, c.stall);
    const std::vector<std::int16_t> page = page_after(c.changes, c.stall);
    EXPECT_EQ(loudest(desktop) > 1000, c.sounding);
    EXPECT_EQ(loudest(page) > 1000, c.sounding);
    EXPECT_TRUE(desktop == page);
  }
}

}  // namespace
}  // namespace velota
