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
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop/sound_recording.h"
#include "hosts/desktop/speaker_output.h"
#include "tests/support/wait_until.h"

// SDL's PulseAudio driver asks for the sinks and sources on its hot-plug
// thread and never frees one answer's operation: SDL's, not the program's. (Read by
// the sanitiser build's leak checker, which needs the slow unwinder to see
// through the library's frames.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:pa_context_get_sink_info_by_index\nleak:pa_context_get_source_info_by_index\n";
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

// Whether the output's device asked for sound (within a limit): the pacing
// finds its place at that first request, which it counts as a re-anchor.
bool asked_for_sound(const SpeakerOutput& output) {
  return testing::wait_until([&] { return output.reanchors() > 0; }, 5s, 5ms);
}

// Whether a thread of this process has this name, as the kernel lists it.
bool thread_named(const std::string& name) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "comm");
    std::string comm;
    if (std::getline(in, comm) && comm == name) return true;
  }
  return false;
}

const Case kCases[] = {
    {"PulseAloneTakesItsOwnLibrary", SoundServer::Kind::pulse, nullptr, "pulse"},
    {"PulseAskedForSdl", SoundServer::Kind::pulse, "sdl", "sdl"},
    {"PipewireAskedWherePulseAloneRunsFallsToSdl", SoundServer::Kind::pulse, "pipewire", "sdl"},
    {"PipewireTakesItsOwnProtocol", SoundServer::Kind::pipewire, nullptr, "pipewire"},
    {"PipewireAskedForPulseUsesItsPulseLayer", SoundServer::Kind::pipewire, "pulse", "pulse"},
};

template <typename Param>
class WithSoundServer : public ::testing::TestWithParam<Param> {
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

class SoundServers : public WithSoundServer<Case> {};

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

  ASSERT_TRUE(asked_for_sound(*output)) << description << " never asked for sound";
  std::vector<Nanoseconds> tones;
  for (int i = 0; i < 3; ++i) {
    const Nanoseconds at = now();
    const SpeakerChange changes[] = {{at, 1193}, {at + 60'000'000, 0}};
    output->schedule(changes);
    tones.push_back(at);
    std::this_thread::sleep_for(250ms);  // the tones' own spacing
  }
  // The last tone heard at the sink before the output goes (the checks below
  // say which one never came).
  testing::wait_until(
      [&] { return recording.onset_after(epoch + std::chrono::nanoseconds(tones.back()), 30ms); },
      5s);
  // The outputs of their own rest through the silences between the tones.
  const std::int64_t wakes = output->wakes();
  if (std::strcmp(c.expected, "sdl") != 0) {
    EXPECT_GE(wakes, 2) << description << " never rested between the tones";
  }
  EXPECT_FALSE(output->lost()) << description << " said its server went away";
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

// The machine clock of these tests: time since `epoch`.
auto clock_from(Clock::time_point epoch) {
  return [epoch] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch).count();
  };
}

// Whether a tone scheduled now through `output` is heard at the sink.
bool tone_heard(SpeakerOutput& output, Clock::time_point epoch) {
  bench::SoundRecording recording(SoundServer::kMonitor);
  for (int i = 0; i < 200 && recording.samples() == 0; ++i) std::this_thread::sleep_for(25ms);
  if (!asked_for_sound(output)) return false;
  const Nanoseconds at = clock_from(epoch)();
  const SpeakerChange changes[] = {{at, 1193}, {at + 100'000'000, 0}};
  output.schedule(changes);
  return testing::wait_until(
      [&] { return recording.onset_after(epoch + std::chrono::nanoseconds(at), 30ms); }, 5s);
}

class SoundServerFaults : public WithSoundServer<SoundServer::Kind> {
 protected:
  bool start_server() {
    std::string why;
    server_ = SoundServer::start(GetParam(), dir_, why);
    if (!server_) return false;
    server_->enter();
    unsetenv("VELOTA_SOUND");
    unsetenv("VELOTA_SOUND_BUFFER");
    return true;
  }
};

// A server stopped by SIGSTOP takes the connection and answers nothing:
// the start gives up within its limit and tries nothing that could wait
// on the same server longer (SDL's output waited a minute).
TEST_P(SoundServerFaults, AFrozenServerCostsTheStartNoMoreThanItsLimit) {
  if (!start_server()) GTEST_SKIP() << "no sound server of this kind here";
  server_->freeze();
  struct Asked {
    const char* sound;  // VELOTA_SOUND; null: unset
    const char* said;   // a word of the reason
  };
  // Of its own accord, and asked for SDL's output, which waits on the same server.
  for (const Asked& asked : {Asked{nullptr, "did not answer in time"},
                             Asked{"sdl", "SDL's output did not open in time"}}) {
    SCOPED_TRACE(asked.sound ? asked.sound : "auto");
    if (asked.sound) setenv("VELOTA_SOUND", asked.sound, 1);
    const Clock::time_point from = Clock::now();
    std::string error;
    const std::unique_ptr<SpeakerOutput> output = SpeakerOutput::open(clock_from(from), &error);
    const auto took = Clock::now() - from;
    EXPECT_EQ(output, nullptr) << output->description();
    EXPECT_NE(error.find(asked.said), std::string::npos) << error;
    EXPECT_LT(took, kSoundStartLimit + 5s) << error;
    if (!asked.sound) {
      EXPECT_EQ(error.find("sdl:"), std::string::npos) << error;
    }
  }
  server_->thaw();
  EXPECT_TRUE(testing::wait_until([] { return !thread_named("velota-sdl-open"); }, 20s))
      << "SDL's opening, left to itself, never ended";
}

// The server goes away mid-game and a new one comes up: the output says it
// lost its server, and opened again it is heard through the new one.
TEST_P(SoundServerFaults, AServerStartedAgainIsHeardAgain) {
  if (!start_server()) GTEST_SKIP() << "no sound server of this kind here";
  const Clock::time_point epoch = Clock::now();
  std::string error;
  const std::unique_ptr<SpeakerOutput> output = SpeakerOutput::open(clock_from(epoch), &error);
  ASSERT_NE(output, nullptr) << error;
  ASSERT_TRUE(tone_heard(*output, epoch)) << output->description();
  EXPECT_FALSE(output->lost());
  server_.reset();
  for (int i = 0; i < 100 && !output->lost(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(output->lost()) << output->description() << " never said its server went away";
  ASSERT_TRUE(start_server()) << "the server did not start again";
  bool again = false;
  for (int i = 0; i < 10 && !again; ++i) {
    again = output->reopen(&error);
    if (!again) std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(output->lost());
  EXPECT_TRUE(tone_heard(*output, epoch)) << "nothing heard through " << output->description();
}

// Asked of a moment past what it has recorded (a tone scheduled ahead of
// the sink's sound), the recording finds no sound yet: it never reads
// beyond its samples.
TEST_P(SoundServerFaults, ARecordingAskedPastItsLastSampleFindsNothingYet) {
  if (!start_server()) GTEST_SKIP() << "no sound server of this kind here";
  bench::SoundRecording recording(SoundServer::kMonitor);
  ASSERT_TRUE(testing::wait_until([&] { return recording.samples() > 0; }, 5s));
  EXPECT_EQ(recording.onset_after(Clock::now() + 1h, 30ms), std::nullopt);
  EXPECT_EQ(recording.onset_after(Clock::now() + 1ms, 30ms), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerFaults,
                         ::testing::Values(SoundServer::Kind::pulse, SoundServer::Kind::pipewire),
                         [](const ::testing::TestParamInfo<SoundServer::Kind>& info) {
                           return info.param == SoundServer::Kind::pulse ? "PulseAudio"
                                                                         : "PipeWire";
                         });

}  // namespace
}  // namespace velota
