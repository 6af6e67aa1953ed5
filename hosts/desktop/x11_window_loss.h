// A window destroyed from outside (xdotool windowclose, a crashed window
// manager) is the end of the game, as closing it is, not of the program: on
// X, every later request on the window fails with BadWindow, and Xlib's
// default answer to an error is to print it and exit with 1. The errors
// about the game's own window are noted and swallowed here; any other goes
// on to the handler that was there before.
#pragma once

#include <SDL.h>

#include <functional>

namespace velota {

// Before SDL's video starts, so SDL's own handler passes errors on to this one.
void watch_x11_errors();
// The window to watch, once open (nothing on other video drivers).
void watch_x11_window(SDL_Window* window);
// Whether the watched window is gone (any thread).
bool x11_window_lost();
// The connection to the X server lost (the server gone, or this client
// killed, as xkill does): Xlib would say so and exit at once. `lost` runs
// instead, on the thread that met it, and ends the program itself (if it
// returns, the program ends with 1). After SDL's video has started.
void watch_x11_connection(std::function<void()> lost);

}  // namespace velota
