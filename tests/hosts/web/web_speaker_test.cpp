// When the page's speaker feeder says nothing more will sound: the page
// lets the game sleep through its polls and puts the sound device to rest
// only then, so a tone still sounding or still to come is never cut.
#include "hosts/web/web_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/speaker_renderer.h"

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
    WebSpeaker speaker(48000, 0, [](std::int64_t, std::span<const float>, std::int64_t) {});
    speaker.schedule(c.changes);
    for (Nanoseconds t = 0; t <= c.pumped_to; t += 4 * kMs) speaker.pump(t);
    speaker.pump(c.pumped_to);
    EXPECT_EQ(speaker.still(), c.still) << c.what;
  }
}

// The stretches the speaker plays, put at their places: the stream as the
// sound node plays it.
struct Placed {
  std::vector<std::int16_t> samples;
  std::int64_t last_present = -1;
  WebSpeaker::Play play() {
    return [this](std::int64_t first, std::span<const float> loud, std::int64_t present) {
      EXPECT_GE(present, last_present);
      last_present = present;
      const std::size_t end = static_cast<std::size_t>(first) + loud.size();
      if (samples.size() < end) samples.resize(end);
      for (std::size_t i = 0; i < loud.size(); ++i) {
        samples[static_cast<std::size_t>(first) + i] =
            static_cast<std::int16_t>(loud[i] * 32768.0f);
      }
    };
  }
};

// Footsteps and a loop of tones, as the game sends them: each tone's
// changes a little before it starts.
std::vector<std::vector<SpeakerChange>> game_schedule() {
  std::vector<std::vector<SpeakerChange>> sends;
  for (int step = 0; step < 6; ++step) {
    const Nanoseconds at = 103 * kMs + step * 217 * kMs + step * 37'111;
    sends.push_back({{at, 1193180u / (300u + 20u * step)}, {at + 10'300'000, 0}});
  }
  sends.push_back({{1500 * kMs, 1193180u / 500},
                   {1522 * kMs, 1193180u / 470},
                   {1544 * kMs, 1193180u / 440},
                   {1566 * kMs, 0}});
  return sends;
}

TEST(WebSpeakerTest, TonesKeepTheirPlacesHoweverThePageWakes) {
  // One renderer from the stream's start is the sound as the game timed
  // it. The page's speaker, woken at odd moments, rendering behind the
  // clock or ahead to a deadline, must give the same samples at the same
  // places, and a speaker started at another moment on the same grid the
  // same samples shifted by whole samples.
  for (const int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    const auto sends = game_schedule();
    const Nanoseconds end = 1700 * kMs;
    SpeakerRenderer whole(rate, -WebSpeaker::kGrid);
    for (const auto& send : sends) whole.schedule(send);
    std::vector<std::int16_t> expected(
        static_cast<std::size_t>((end + WebSpeaker::kGrid) * rate / 1'000'000'000));
    whole.render(expected);

    struct Wakes {
      const char* what;
      Nanoseconds step;   // between wakes
      Nanoseconds ahead;  // rendered ahead of the clock (0: behind it)
    };
    for (const Wakes& w :
         {Wakes{"every 4 ms, behind", 4 * kMs + 123, 0},
          Wakes{"every 15 ms, behind", 15 * kMs + 7, 0},
          Wakes{"every 40 ms, ahead to the next wake", 40 * kMs + 999, 38 * kMs}}) {
      SCOPED_TRACE(w.what);
      Placed placed;
      WebSpeaker speaker(rate, 0, placed.play());
      std::size_t next = 0;
      for (Nanoseconds t = 0; t < end; t += w.step) {
        // What the game sent by now (a tone is sent before it starts, and
        // before any time the sound is rendered ahead to).
        while (next < sends.size() && sends[next].front().at <= t + w.ahead + 20 * kMs) {
          speaker.schedule(sends[next++]);
        }
        speaker.pump(t, w.ahead > 0 ? t + w.ahead : t - WebSpeaker::kDelay);
      }
      placed.samples.resize(expected.size());
      const std::size_t until =
          static_cast<std::size_t>(speaker.place(end - 2 * w.step - WebSpeaker::kDelay));
      EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + until, placed.samples.begin()));
      EXPECT_GT(std::count_if(placed.samples.begin(), placed.samples.begin() + until,
                              [](std::int16_t s) { return s != 0; }),
                1000);
    }
  }
}

}  // namespace
}  // namespace velota
