// The one boundary between the game's services and the host they run on.
// platform/ is the emulated PC (its display, text, tone, clock and
// failures), not the host: the hosts are in hosts/, and each implements
// this interface: the desktop on SDL2 (hosts/desktop), the simulated
// machine in virtual time (hosts/sim) and the web page (hosts/web); the
// services above it are the same code whatever the host. A machine is an
// interface and nothing else: how the program ended and the data files are
// the run's (System, hosts/common/game_session.h), not the machine's.
// Only wait and keyboard_byte may throw, and only what they name below
// (docs/hacking.md, "Errors").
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
  // For a host that keeps what it was shown: every picture has a number of
  // its own, and when `follows` is the number of the last picture the host
  // was given, only the rows flagged in changed_rows (one flag a row) can
  // differ from it; the palette is always whole. 0 says nothing: every row
  // counts.
  std::uint64_t number = 0;
  std::uint64_t follows = 0;
  std::span<const bool> changed_rows{};
};

// Why the game waits; the simulated machine uses it to give up on waits that
// can never end (a key the script never presses).
enum class WaitFor { clock, tone, count, key };

// How the program ended.
enum class EndReason {
  escape,   // the exit sequence after Escape, through end_program
  won,      // the closing picture ended it
  trapped,  // a failure during play, sent to the exit sequence by the trap
  failure,  // a failure reported on the console (before the first pass, or in the trap)
  closed,   // the host ended the game: the window closed, Ctrl+C, a signal
  gave_up,  // the simulated machine gave up on a wait that could never end
};

struct Ending {
  EndReason reason = EndReason::escape;
  // The failure's number for trapped and failure (0 for a start-up failure,
  // which has a text but no number); 0 for the other ends.
  int failure = 0;
  friend bool operator==(const Ending&, const Ending&) = default;
};

// How the program ended: empty until it has. The run keeps one (Failures
// holds it, System reads it); each end is recorded where it happens (the
// failure trap and the report in Failures, the normal ends and the
// machine's thrown ones in System::run, a host's own in the host, through
// Machine::record_ends_in), on the game's thread. An escape never replaces
// an end already recorded, since the exit sequence is also how a trapped
// failure or a closed window finishes; any other end replaces the one
// before, as the one that ended it last.
class EndRecord {
 public:
  const std::optional<Ending>& ending() const { return ending_; }
  void record(const Ending& ending) {
    ++records_;
    if (ending.reason == EndReason::escape && ending_) return;
    ending_ = ending;
  }
  // How many ends were recorded so far: a machine that stands between the
  // game and another sees by it whether the one below recorded an end.
  int records() const { return records_; }

 private:
  std::optional<Ending> ending_;
  int records_ = 0;
};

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
  //
  // A wait is where a host can take the program out of the game's hands,
  // so it may throw instead of returning, having recorded the end first:
  // - ProgramEnd (platform/failure.h) when the host ends the game (closed):
  //   the game may sit in a wait Escape cannot end (the game-over text, the
  //   pause, the closing picture). It unwinds to System::run, which runs
  //   the termination steps as after any end. Thrown once; the waits of the
  //   termination steps then return as usual. A count wait, the game's own
  //   busy loop, never throws it.
  // - ProgramEnd with the reason gave_up when the wait could never end (the
  //   simulated machine's SimGaveUp is one, with what it waited for; a
  //   replay gives up where its recording did): the run stops where it is,
  //   without the termination steps, so that its records show the machine
  //   as the game left it, and System::run answers gave_up.
  virtual void wait(Nanoseconds deadline, WaitFor why, int key = 0) = 0;

  // Said just before a clock wait, and good for that wait alone: until `at`
  // the game will do nothing but wait for the clock and read the keyboard,
  // so nothing it does before then shows. A host may sleep through to `at`
  // (or the first key) and then return from this wait and those after it
  // at once, each as if it had ended at its deadline, while the game
  // catches up; the game must see the very same answers as without it.
  virtual void nothing_due_before(Nanoseconds /*at*/) {}

  // The next byte the keyboard sent (scan code set 1), if any. May throw
  // ProgramEnd as wait does, for the same reason: a game can poll the
  // keyboard in a loop of its own without ever waiting.
  virtual std::optional<std::uint8_t> keyboard_byte() = 0;
  // The game has just read the key table's entry of this scan code. A host
  // holds a key's release back until then (KeyBytes does it), so that a tap
  // shorter than a frame still reaches the game; the simulated machine
  // plays its script as written and ignores it.
  virtual void key_entry_read(int code) = 0;
  // The game is about to wait until this key is down, reading no other
  // entry meanwhile (the story after a lost game, the pause). A host that
  // holds releases back lets other keys' go from here on, so that a tap the
  // wait never reads does not act after it; the simulated machine ignores it.
  virtual void key_wait_begins(int /*code*/) {}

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

  // The run's record of how the program ends, given before the game starts
  // and taken back (nullptr) after it: a host that ends the game on its own
  // (a closed window) records that end there, on the game's thread, and a
  // machine that stands in front of another passes it on.
  virtual void record_ends_in(EndRecord* /*ends*/) {}
};

}  // namespace velota
