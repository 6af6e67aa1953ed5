// A gamepad as the PC keyboard: the standard pad's controls held as the keys
// the game reads, so the buttons go the keyboard's way (set-1 bytes, the tap
// rule). The d-pad and the left stick walk and jump; the south button jumps
// and also goes on where the game waits for Space; the west and east
// buttons throw; Start pauses and resumes. Quitting takes a deliberate act,
// never one press: Back held for a second, or Back and Start down together
// (Start does not pause while Back is down).
//
// No clock of its own: the host gives the time with each event and asks
// tick() when next_tick() says.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "input/scancodes.h"
#include "platform/machine.h"

namespace velota {

enum class PadButton { south, east, west, north, back, start, up, down, left, right, other };
enum class PadAxis { left_x, left_y, other };

class GamepadKeys {
 public:
  // A stick's half travel: less is the dead zone, where it stands for nothing.
  static constexpr int kDeadZone = 16000;
  static constexpr Nanoseconds kQuitHold = 1'000'000'000;

  struct Change {
    Key key;
    bool down;
    friend bool operator==(const Change&, const Change&) = default;
  };
  struct Output {
    std::vector<Change> changes;
    bool quit = false;  // the player asked to end the game
  };

  Output button(PadButton button, bool down, Nanoseconds now);
  // value from -32768 (left, up) to 32767 (right, down).
  Output axis(PadAxis axis, int value, Nanoseconds now);
  Output tick(Nanoseconds now);
  // When tick() may next have something to do: Back is held, not yet long.
  std::optional<Nanoseconds> next_tick() const;
  // Every key this pad holds goes up (the pad is gone, the focus lost); its
  // controls count as let go until they move again.
  std::vector<Change> release_all();

 private:
  Output update(Nanoseconds now);

  std::bitset<16> buttons_;
  int stick_x_ = 0, stick_y_ = 0;
  std::optional<Nanoseconds> back_since_;
  bool quit_sent_ = false;
  std::vector<Key> held_;  // as last told, in order of pressing
};

}  // namespace velota
