// The gamepads SDL's game controller API knows (its own database of
// mappings, plus SDL_GAMECONTROLLERCONFIG), opened as they are plugged in
// and closed as they go, each read as the keys of GamepadKeys. On the
// thread that owns SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "hosts/common/gamepad_keys.h"
#include "hosts/common/held_keys.h"

namespace velota {

// The standard pad's button SDL names, PadButton::other for one the game
// has no use for.
PadButton pad_button(SDL_GameControllerButton button);

class Gamepads {
 public:
  // What the events did: bytes for the key queue, and whether a pad asked
  // to end the game.
  struct Effect {
    std::vector<std::uint8_t> bytes;
    bool quit = false;
  };

  explicit Gamepads(KeyMap map = {}) : map_(std::move(map)) {}
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // A controller event, or nothing (false) for any other.
  bool handle(const SDL_Event& event, Nanoseconds now, HeldKeys& held, Effect& effect);
  void tick(Nanoseconds now, HeldKeys& held, Effect& effect);
  std::optional<Nanoseconds> next_tick() const;
  // The window lost the focus and held.release_all() let go of every key:
  // each pad's controls count as let go until they move again.
  void forget_held();

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int source = 0;  // HeldKeys source
    GamepadKeys keys;
  };
  Pad* find(SDL_JoystickID id);
  void open(int device_index);
  static void apply(const Pad& pad, const GamepadKeys::Output& out, HeldKeys& held, Effect& effect);

  KeyMap map_;
  std::vector<std::unique_ptr<Pad>> pads_;
};

}  // namespace velota
