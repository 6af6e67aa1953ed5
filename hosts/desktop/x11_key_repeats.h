// A key held down on X comes again some 25 times a second, as a press
// of a key that is already down (the server's auto-repeat, which SDL asks
// to be sent without the releases between). SDL works for every one: it
// tells the window manager of the user's latest action (a property change,
// which the server passes on to the window manager and back), and wakes
// the window's loop. The game's keyboard repeats nothing, so these presses
// are dropped as Xlib reads them, before SDL sees them.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace velota {

// Drops the repeats of keys held in this window's connection to the X
// server, from now on (nothing on other video drivers). On the thread that
// owns SDL.
void drop_x11_key_repeats(SDL_Window* window);
// How many were dropped (any thread).
std::uint64_t x11_key_repeats_dropped();

}  // namespace velota
