// A key pressed or released on the desktop machine's window, as SDL's event
// queue would hand it over from the keyboard: for tests and figures that
// drive the game in-process.
#pragma once

#include <SDL.h>

#include "hosts/desktop/sdl_machine.h"

namespace velota::testing {

inline void send_key(SdlMachine& machine, SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.windowID = machine.presenter() ? machine.presenter()->window_id() : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

}  // namespace velota::testing
