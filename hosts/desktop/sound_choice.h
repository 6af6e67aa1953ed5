// Which sound output the desktop tries, in what order, and with what
// buffer: pure decisions, kept apart from the outputs so they can be tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velota {

enum class SoundOutputKind { pipewire, pulse, sdl };

// "pipewire", "pulse", "sdl": the names VELOTA_SOUND takes.
const char* sound_output_name(SoundOutputKind kind);

struct SoundChoice {
  std::vector<SoundOutputKind> order;  // tried first to last; the first that opens plays
  std::string problem;                 // set when `asked` was not understood (order is then auto)
};

// `asked`: VELOTA_SOUND (null or empty: unset, also "auto"). With it unset,
// a set SDL_AUDIODRIVER means the player asked SDL for a driver, so SDL's
// output is the only one tried. `built` lists the outputs this build has
// (always ending with sdl); a native output asked for but not built falls
// back to SDL's.
SoundChoice choose_sound_outputs(const char* asked, bool sdl_driver_asked,
                                 const std::vector<SoundOutputKind>& built);

// The outputs compiled into this program, best first.
std::vector<SoundOutputKind> built_sound_outputs();

// A device's buffer, and how far the renderer runs behind the machine
// clock beyond one buffer (the renderer's look-ahead and room for the
// device asking early). A server's own protocol asks on the server's clock,
// within a fraction of a millisecond, so its margin is small; PulseAudio
// also holds up to a whole buffer in its sink besides the one queued, so
// its buffer is smaller. SDL's thread asks less regularly. Each way a tone sounds at
// most about 10 ms after its time.
struct SoundTiming {
  int buffer_samples = 0;
  std::int64_t margin_ns = 0;
};
SoundTiming sound_timing(SoundOutputKind kind);

// Samples a device buffer holds: VELOTA_SOUND_BUFFER when it is a whole
// number from 32 to 8192, else `fallback`.
int sound_buffer_samples(const char* asked, int fallback);

// PulseAudio's buffer attributes, in bytes, for buffers of `buffer_samples`
// of `frame_bytes` each, for a stream with early requests (the sink's
// latency is then one request): one buffer queued at the server, and a
// request only when a whole buffer has room, so the program and the server
// each wake about once a buffer. Playing starts once one buffer is queued.
struct PulseBufferSizes {
  std::uint32_t maxlength = 0;
  std::uint32_t tlength = 0;
  std::uint32_t prebuf = 0;
  std::uint32_t minreq = 0;
};
PulseBufferSizes pulse_buffer_sizes(int buffer_samples, int frame_bytes);

// PipeWire's node.latency: "256/48000".
std::string pipewire_node_latency(int buffer_samples, int rate);

}  // namespace velota
