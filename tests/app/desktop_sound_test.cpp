// velota's sound as the sound card gets it: SDL's disk audio driver writes
// every sample the program plays into a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/sdl/speaker_output.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The loudest sample of a second and a half of play (the footstep tone
// sounds in every frame). It differs a little from run to run: how far an
// edge overshoots depends on where in a sample period it falls.
int loudest_sample(const std::vector<std::string>& options) {
  testing::TempDir dir;
  testing::write_game_data(dir.path());
  const fs::path sound = dir.path() / "sound.raw";
  std::vector<std::string> argv = {VELOTA_DESKTOP_PATH};
  argv.insert(argv.end(), options.begin(), options.end());
  testing::ChildProcess velota(argv,
                               {{"SDL_VIDEODRIVER", "dummy"},
                                {"SDL_AUDIODRIVER", "disk"},
                                {"SDL_DISKAUDIOFILE", sound.string()},
                                {"XDG_CONFIG_HOME", dir.path().string()}},
                               dir.path(), "velota");
  std::this_thread::sleep_for(1500ms);
  velota.signal(SIGINT);
  const std::optional<int> code = velota.ended_within(10s);
  EXPECT_EQ(code, 0) << velota.err();
  std::ifstream in(sound, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int loudest = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample = 0;
    std::memcpy(&sample, &bytes[i], 2);
    loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
  }
  return loudest;
}

TEST(DesktopSound, VolumeScalesTheAmplitude) {
  const int full = loudest_sample({});
  ASSERT_GT(full, 1000) << "the footsteps are heard";
  EXPECT_NEAR(loudest_sample({"--volume", "50"}), full / 2, full * 0.03);
  EXPECT_NEAR(loudest_sample({"--volume=25"}), full / 4, full * 0.03);
  EXPECT_NEAR(loudest_sample({"--volume", "100"}), full, full * 0.03) << "the default level";
  EXPECT_EQ(loudest_sample({"--volume", "0"}), 0);
}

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
