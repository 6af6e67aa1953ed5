// The keyboard bytes on their way from the host to the game, and the rules
// every host's waits keep around them:
// - a wait for the clock or for a key ends as soon as a byte is waiting;
//   tone and count waits do not, since nobody reads the keyboard in them;
// - end_game() (the window closed, Ctrl+C, a game stuck where Escape cannot
//   end it) makes the next keyboard read or clock, key or tone wait throw
//   ProgramEnd, once: the game unwinds to its top and the termination steps
//   run as usual. A count is the game's own busy loop and always runs out;
// - a short tap is never lost: a key's release waits until the game has
//   read the key's entry since the press (TapKeeper), and focus loss lets
//   go of everything at once; nor is it kept past a wait for another key,
//   which never reads it;
// - a game that polls the keyboard in a loop of its own without ever
//   waiting would keep the processor busy: after a streak of empty reads
//   fast enough to be such a loop, the host lets each further one sleep a
//   little (until a key comes).
// It has no lock and no clock of its own: a host that pushes from another
// thread guards it, and the times come from the host's clock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "hosts/common/tap_keeper.h"
#include "platform/machine.h"

namespace velota {

class KeyBytes {
 public:
  // How long an empty read of a tight polling loop sleeps, at most.
  static constexpr Nanoseconds kIdleSleep = 500'000;

  void push(std::span<const std::uint8_t> bytes);
  // The window lost the keyboard: these releases, and every one held back,
  // go at once.
  void let_go(std::span<const std::uint8_t> releases);
  // The game read the key table's entry of this scan code.
  void entry_read(int code) { bytes_.entry_read(code); }
  // The game waits for this key alone (TapKeeper::key_wait).
  void key_wait(int code) { bytes_.key_wait(code); }
  void end_game();

  // Throws ProgramEnd the first time it is called after end_game().
  void throw_if_ending();
  // The same, for the waits a forced end may interrupt (not a count).
  void throw_if_ending(WaitFor why);
  // Whether a wait of this kind ends now, before its deadline: a byte it
  // wakes for is waiting, or the program is to end.
  bool ends_wait(WaitFor why) const;
  static bool wakes_on_keys(WaitFor why) { return why == WaitFor::clock || why == WaitFor::key; }
  static bool can_end(WaitFor why) { return why != WaitFor::count; }

  // No byte the game may have now (a release held back does not count).
  bool empty() const { return !bytes_.ready(); }
  bool ending() const { return end_; }
  // The next byte, if one is waiting (throws nothing).
  std::optional<std::uint8_t> pop(Nanoseconds now);

  // A wait or a byte taken ends a streak of empty reads.
  void reset_idle(Nanoseconds now);
  // After an empty read: whether the streak is a tight loop whose reads
  // should sleep. `now` (a callable giving the host's clock) is asked only
  // once a streak is long enough.
  template <typename Now>
  bool idle_read(Now&& now);

 private:
  static constexpr int kIdleReadsBeforeSleep = 1000;
  static constexpr Nanoseconds kIdleWindow = 5'000'000;

  TapKeeper bytes_;
  bool end_ = false;
  bool thrown_ = false;
  int idle_reads_ = 0;  // empty reads in a row, with no wait between
  Nanoseconds idle_since_ = 0;
};

template <typename Now>
bool KeyBytes::idle_read(Now&& now) {
  // A streak this long: is it a tight loop, or a long stretch of frames?
  // Only a loop that fast counts: a game merely slow at its frames reads
  // far fewer.
  if (idle_reads_ < kIdleReadsBeforeSleep && ++idle_reads_ == kIdleReadsBeforeSleep) {
    const Nanoseconds t = now();
    if (t - idle_since_ > kIdleWindow) reset_idle(t);
  }
  return idle_reads_ >= kIdleReadsBeforeSleep;
}

}  // namespace velota
