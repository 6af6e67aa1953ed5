// The one boundary between the game's services and the host they run on.
// A backend (the desktop on SDL2, the simulated machine) implements it; the
// services above it are the same code whatever the host.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/speaker_change.h"

namespace velota {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What the monitor shows: page 0 of the 640x350 mode, the 320x200 frame, or
// (width 0) the text mode the program started in.
struct Picture {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> pixels;  // width * height colour indices, rows top to bottom
  std::span<const Rgb> palette;          // 16 entries (640x350) or 256 (320x200)
};

// Why the game waits; the simulated machine uses it to give up on waits that
// can never end (a key the script never presses).
enum class WaitFor { clock, tone, count, key };

class Machine {
 public:
  virtual ~Machine() = default;

  // Monotonic time since the machine started; never goes back.
  virtual Nanoseconds now() = 0;
  // Local time of day when the machine started, in seconds after midnight.
  virtual double start_time_of_day() = 0;
  // Yields until now() >= deadline. Waits for the clock or a key also end as
  // soon as a keyboard byte is waiting (tone and count waits do not, since
  // nobody reads the keyboard during them). The simulated machine advances
  // its virtual time here. `key` is the scan code awaited for WaitFor::key.
  virtual void wait(Nanoseconds deadline, WaitFor why, int key = 0) = 0;

  // The next byte the keyboard sent (scan code set 1), if any.
  virtual std::optional<std::uint8_t> keyboard_byte() = 0;

  // Whether the monitor can show a graphics mode of this size (a desktop
  // without a display cannot); asked when a mode is set.
  virtual bool can_show(int /*width*/, int /*height*/) { return true; }

  // The visible picture or its palette changed; show it as it stands now.
  // The spans are valid only during the call.
  virtual void show(const Picture& picture) = 0;

  // Speaker schedule: replaces every change already sent at or after
  // changes.front().at with these (sorted by time; see replace_from_first).
  virtual void speaker(std::span<const SpeakerChange> changes) = 0;

  // The console: standard output, and a key read for the failure prompt.
  virtual void write_output(std::string_view bytes) = 0;
  // Both standard input and standard output are the console (not redirected).
  virtual bool console_is_interactive() = 0;
  // Drops keys typed at the console so far.
  virtual void discard_typed_keys() = 0;
  // Waits for one key at the console, without echo.
  virtual void read_key() = 0;
};

}  // namespace velota
