// The speaker's output under real sound servers of the test's own, its
// sound recorded at the sink: the output each choice takes, and tones heard
// near their time through it. A server that cannot start here skips its
// cases, saying why.
#include "tests/support/sound_server.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <thread>
#include <vector>

#include "bench/desktop/sound_recording.h"
#include "hosts/desktop/speaker_output.h"

// SDL's PulseAudio driver asks for the sinks on its hot-plug thread and
// never frees one answer's operation: SDL's, not the program's. (Read by
// the sanitiser build's leak checker, which needs the slow unwinder to see
// through the library's frames.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:pa_context_get_sink_info_by_index\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace velota {
namespace {

using namespace std::chrono_literals;
using testing::SoundServer;
using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  SoundServer::Kind server;
  const char* asked;     // VELOTA_SOUND; null: unset
  const char* expected;  // the output that plays
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"PulseAloneTakesItsOwnLibrary", SoundServer::Kind::pulse, nullptr, "pulse"},
    {"PulseAskedForSdl", SoundServer::Kind::pulse, "sdl", "sdl"},
    {"PipewireAskedWherePulseAloneRunsFallsToSdl", SoundServer::Kind::pulse, "pipewire", "sdl"},
    {"PipewireTakesItsOwnProtocol", SoundServer::Kind::pipewire, nullptr, "pipewire"},
    {"PipewireAskedForPulseUsesItsPulseLayer", SoundServer::Kind::pipewire, "pulse", "pulse"},
};

class SoundServers : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velota-sound-XXXXXX";  // short: sockets live in it
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    SDL_Quit();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
  std::unique_ptr<SoundServer> server_;
};

TEST_P(SoundServers, TheChosenOutputPlaysTheTonesNearTheirTime) {
  const Case& c = GetParam();
  std::string why;
  server_ = SoundServer::start(c.server, dir_, why);
  if (!server_) GTEST_SKIP() << "no sound server of this kind here: " << why;
  server_->enter();
  if (c.asked) {
    setenv("VELOTA_SOUND", c.asked, 1);
  } else {
    unsetenv("VELOTA_SOUND");
  }
  unsetenv("VELOTA_SOUND_BUFFER");

  bench::SoundRecording recording(SoundServer::kMonitor);
  const Clock::time_point epoch = Clock::now();
  for (int i = 0; i < 200 && recording.samples() == 0; ++i) std::this_thread::sleep_for(25ms);
  ASSERT_GT(recording.samples(), 0u) << "parec recorded nothing from " << SoundServer::kMonitor;
  const auto now = [epoch] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch).count();
  };
  std::string error;
  std::unique_ptr<SpeakerOutput> output = SpeakerOutput::open(now, &error);
  ASSERT_NE(output, nullptr) << error;
  const std::string description = output->description();
  std::string expected = c.expected;
  expected.append(":");
  EXPECT_EQ(description.rfind(expected, 0), 0u) << description;

  std::this_thread::sleep_for(300ms);  // the pacing finds its place
  std::vector<Nanoseconds> tones;
  for (int i = 0; i < 3; ++i) {
    const Nanoseconds at = now();
    const SpeakerChange changes[] = {{at, 1193}, {at + 60'000'000, 0}};
    output->schedule(changes);
    tones.push_back(at);
    std::this_thread::sleep_for(250ms);
  }
  std::this_thread::sleep_for(200ms);
  // The outputs of their own rest through the silences between the tones.
  const std::int64_t wakes = output->wakes();
  if (std::strcmp(c.expected, "sdl") != 0) {
    EXPECT_GE(wakes, 2) << description << " never rested between the tones";
  }
  output.reset();
  for (const Nanoseconds at : tones) {
    const Clock::time_point when = epoch + std::chrono::nanoseconds(at);
    const auto heard = recording.onset_after(when, 30ms);
    ASSERT_TRUE(heard.has_value()) << "a tone was never heard through " << description;
    // Heard with it, not with the next tone a quarter of a second on.
    EXPECT_LT(*heard - when, 150ms) << description;
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundServers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace velota
