/*
 * Turns the sound settings into an order of outputs to try, a buffer size and a clock margin, and
 * puts that size in PulseAudio's and PipeWire's terms. SpeakerOutput::open takes the order first,
 * then for each kind passes the buffer from sound_timing to sound_buffer_samples as the fallback.
 * Nothing here keeps state or opens a device.
 */
#include "hosts/desktop/sound_choice.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace velota {

const char* sound_output_name(SoundOutputKind kind) {
  switch (kind) {
    case SoundOutputKind::pipewire:
      return "pipewire";
    case SoundOutputKind::pulse:
      return "pulse";
    case SoundOutputKind::sdl:
      return "sdl";
  }
  return "sdl";
}

SoundChoice choose_sound_outputs(const char* asked, bool sdl_driver_asked,
                                 const std::vector<SoundOutputKind>& built) {
  const std::string_view want = asked ? asked : "";
  SoundChoice choice;
  if (want.empty() || want == "auto") {
    if (sdl_driver_asked) {
      choice.order = {SoundOutputKind::sdl};
    } else {
      choice.order = built;
    }
    return choice;
  }
  // SDL is matched apart, below, since this branch appends it as the fallback and would list it
  // twice.
  for (const SoundOutputKind kind : {SoundOutputKind::pipewire, SoundOutputKind::pulse}) {
    if (want != sound_output_name(kind)) continue;
    // Other native outputs are not tried instead: "pulse" in a build with only pipewire and sdl
    // gives {sdl}.
    if (std::find(built.begin(), built.end(), kind) != built.end()) choice.order.push_back(kind);
    choice.order.push_back(SoundOutputKind::sdl);
    return choice;
  }
  if (want == "sdl") {
    choice.order = {SoundOutputKind::sdl};
    return choice;
  }
  choice.problem.append("VELOTA_SOUND is auto, pipewire, pulse or sdl, not \"");
  choice.problem.append(want);
  choice.problem.append("\"");
  // The order is filled even with a problem set, so a misspelt name still leaves outputs to try.
  choice.order = built;
  return choice;
}

std::vector<SoundOutputKind> built_sound_outputs() {
  std::vector<SoundOutputKind> built;
#ifdef VELOTA_HAVE_PIPEWIRE
  built.push_back(SoundOutputKind::pipewire);
#endif
#ifdef VELOTA_HAVE_PULSE
  built.push_back(SoundOutputKind::pulse);
#endif
  built.push_back(SoundOutputKind::sdl);
  return built;
}

int sound_buffer_samples(const char* asked, int fallback) {
  if (!asked) return fallback;
  const char* end = asked + std::strlen(asked);
  int samples = 0;
  const auto [rest, error] = std::from_chars(asked, end, samples);
  // from_chars stops at the first character that is no digit, so "256x" parses as 256 with rest
  // short of end, and is refused whole.
  if (error != std::errc() || rest != end || rest == asked) return fallback;
  return samples >= 32 && samples <= 8192 ? samples : fallback;
}

SoundTiming sound_timing(SoundOutputKind kind) {
  switch (kind) {
    case SoundOutputKind::pipewire:
      return {256, 2'000'000};
    case SoundOutputKind::pulse:
      return {128, 2'000'000};
    case SoundOutputKind::sdl:
      break;
  }
  return {256, 4'500'000};
}

PulseBufferSizes pulse_buffer_sizes(int buffer_samples, int frame_bytes) {
  const auto buffer = static_cast<std::uint32_t>(buffer_samples * frame_bytes);
  PulseBufferSizes sizes;
  // For 256 samples of 2 bytes, buffer is 512 bytes and maxlength 2048.
  sizes.maxlength = 4 * buffer;
  sizes.tlength = buffer;

  sizes.prebuf = buffer;
  sizes.minreq = buffer;
  return sizes;
}

std::string pipewire_node_latency(int buffer_samples, int rate) {
  std::string latency = std::to_string(buffer_samples);
  latency.append("/");
  latency.append(std::to_string(rate));
  return latency;
}

}  // namespace velota
