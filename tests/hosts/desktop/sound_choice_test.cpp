// Which output the desktop tries, in what order, and the buffer sizes it
// asks the servers for.
#include "hosts/desktop/sound_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace velota {
namespace {

using Kind = SoundOutputKind;
using Order = std::vector<Kind>;

TEST(SoundChoice, TheOrderFollowsWhatWasAskedAndWhatWasBuilt) {
  const Order all = {Kind::pipewire, Kind::pulse, Kind::sdl};
  const Order pulse_only = {Kind::pulse, Kind::sdl};
  const Order sdl_only = {Kind::sdl};
  struct Row {
    const char* asked;
    bool sdl_driver_asked;
    Order built;
    Order expected;
    bool problem;
  };
  const Row rows[] = {
      // Unset, empty and auto: the best first, unless SDL was asked for a driver.
      {nullptr, false, all, all, false},
      {"", false, all, all, false},
      {"auto", false, pulse_only, pulse_only, false},
      {nullptr, true, all, sdl_only, false},
      {"auto", true, all, sdl_only, false},
      // A server asked for by name, then SDL's output if it does not answer;
      // SDL_AUDIODRIVER then only chooses SDL's driver.
      {"pipewire", false, all, {Kind::pipewire, Kind::sdl}, false},
      {"pulse", true, all, {Kind::pulse, Kind::sdl}, false},
      {"sdl", false, all, sdl_only, false},
      // Asked for but not in this build: SDL's output.
      {"pipewire", false, pulse_only, sdl_only, false},
      {"pulse", false, sdl_only, sdl_only, false},
      // Not understood: said so, and played as if unset (names are exact).
      {"alsa", false, all, all, true},
      {"Pulse", false, pulse_only, pulse_only, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked ? row.asked : "(unset)");
    SCOPED_TRACE(row.sdl_driver_asked ? "SDL_AUDIODRIVER set" : "SDL_AUDIODRIVER unset");
    const SoundChoice choice = choose_sound_outputs(row.asked, row.sdl_driver_asked, row.built);
    EXPECT_EQ(choice.order, row.expected);
    EXPECT_EQ(!choice.problem.empty(), row.problem) << choice.problem;
  }
}

TEST(SoundChoice, TheBuildEndsWithSdlsOutput) {
  const Order built = built_sound_outputs();
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built.back(), Kind::sdl);
}

TEST(SoundChoice, ABufferSizeIsAWholeNumberInRangeElseTheOutputsOwn) {
  const struct {
    const char* asked;
    int expected;
  } rows[] = {{nullptr, 192},         {"512", 512}, {"32", 32},    {"8192", 8192}, {"31", 192},
              {"8193", 192},          {"", 192},    {"256x", 192}, {"-256", 192},  {" 256", 192},
              {"99999999999999", 192}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.asked ? row.asked : "(unset)");
    EXPECT_EQ(sound_buffer_samples(row.asked, 192), row.expected);
  }
}

// Each output's own buffer and margin put a tone about 10 ms behind its
// time at most (the renderer's delay plus what the server queues).
TEST(SoundChoice, EveryOutputKeepsTheSoundNearTheClock) {
  for (const Kind kind : {Kind::pipewire, Kind::pulse, Kind::sdl}) {
    SCOPED_TRACE(sound_output_name(kind));
    const SoundTiming timing = sound_timing(kind);
    const double buffer_ms = timing.buffer_samples * 1000.0 / 48000;
    EXPECT_GE(timing.margin_ns, 1'000'000);  // the renderer's look-ahead and some room
    // PulseAudio's sink holds up to one more buffer.
    const double queued_ms = kind == Kind::pulse ? buffer_ms : 0.0;
    EXPECT_LE(buffer_ms + timing.margin_ns / 1e6 + queued_ms, 10.5);
  }
}

TEST(SoundChoice, PulseAsksForOneWholeBufferAtATime) {
  const struct {
    int samples;
    int frame_bytes;
    PulseBufferSizes expected;
  } rows[] = {
      {128, 2, {1024, 256, 256, 256}},
      {256, 2, {2048, 512, 512, 512}},
      {256, 4, {4096, 1024, 1024, 1024}},
      {32, 2, {256, 64, 64, 64}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.samples);
    const PulseBufferSizes got = pulse_buffer_sizes(row.samples, row.frame_bytes);
    EXPECT_EQ(got.maxlength, row.expected.maxlength);
    EXPECT_EQ(got.tlength, row.expected.tlength);
    EXPECT_EQ(got.prebuf, row.expected.prebuf);
    EXPECT_EQ(got.minreq, row.expected.minreq);
  }
}

TEST(SoundChoice, PipewireLatencyIsAFractionOfTheRate) {
  EXPECT_EQ(pipewire_node_latency(256, 48000), "256/48000");
  EXPECT_EQ(pipewire_node_latency(1024, 44100), "1024/44100");
}

}  // namespace
}  // namespace velota
