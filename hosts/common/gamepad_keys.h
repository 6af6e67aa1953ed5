// A gamepad as the PC keyboard: the standard pad's controls held as the keys
// the game reads, so the buttons go the keyboard's way (set-1 bytes, the tap
// rule). Each action's buttons come from the key map (by default the d-pad
// walks and jumps; the south button jumps and also goes on where the game
// waits for Space; the west and east buttons throw; Start pauses and
// resumes), and the left stick walks and jumps whatever they are. Quitting
// takes a deliberate act, never one press: a quit button (Back) held for a
// second, or down together with a pause button (which does not pause while
// a quit button is down).
//
// No clock of its own: the host gives the time with each event and asks
// tick() when next_tick() says.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "hosts/common/key_actions.h"
#include "input/scancodes.h"
#include "platform/machine.h"

namespace velota {

enum class PadAxis { left_x, left_y, other };

class GamepadKeys {
 public:
  // A stick's half travel: less is the dead zone, where it stands for nothing.
  static constexpr int kDeadZone = 16000;
  static constexpr Nanoseconds kQuitHold = 1'000'000'000;

  using Change = KeyChange;
  struct Output {
    std::vector<Change> changes;
    bool quit = false;  // the player asked to end the game
  };

  explicit GamepadKeys(KeyMap map = {}) : map_(std::move(map)) {}

  Output button(PadButton button, bool down, Nanoseconds now);
  // value from -32768 (left, up) to 32767 (right, down).
  Output axis(PadAxis axis, int value, Nanoseconds now);
  Output tick(Nanoseconds now);
  // When tick() may next have something to do: a quit button is held, not
  // yet long.
  std::optional<Nanoseconds> next_tick() const;
  // Every key this pad holds goes up (the pad is gone, the focus lost); its
  // controls count as let go until they move again.
  std::vector<Change> release_all();

 private:
  Output update(Nanoseconds now);
  bool any_down(Action action) const;

  KeyMap map_;
  std::bitset<kPadButtons> buttons_;
  int stick_x_ = 0, stick_y_ = 0;
  std::optional<Nanoseconds> quit_since_;
  bool quit_sent_ = false;
  std::vector<Key> held_;  // as last told, in order of pressing
};

}  // namespace velota
