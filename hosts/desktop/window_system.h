// What the desktop learns from the window system beneath SDL where SDL
// does not say. Each system's part answers in its folder: on Linux, X's
// through Xlib (where the build has it); on Wayland, and on Windows,
// nothing beyond what SDL gives.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "hosts/desktop/window_area.h"

namespace velota {

// ---- The window lost ----
// A window destroyed from outside (xdotool windowclose, a crashed window
// manager) is the end of the game, as closing it is, not of the program:
// the window system's errors about the game's own window are noted and
// swallowed; any other goes on to the handler that was there before.

// Before SDL's video starts, so SDL's own handler passes errors on to this one.
void watch_window_system_errors();
// The window to watch, once open.
void watch_window_loss(SDL_Window* window);
// Whether the watched window is gone (any thread).
bool window_lost();
// The connection to the window system lost (the server gone, or this
// client killed, as xkill does): `lost` runs on the thread that met it,
// and ends the program itself (if it returns, the program ends with 1).
// After SDL's video has started.
void watch_window_system_connection(std::function<void()> lost);

// ---- Keys held ----
// Drops the window system's repeats of keys held in this window, before
// SDL sees them, from now on. On the thread that owns SDL.
void drop_key_repeats(SDL_Window* window);
// How many were dropped (any thread).
std::uint64_t key_repeats_dropped();

// ---- The window's size ----
// The size the window system gives the window, where it can say.
std::optional<VisibleSize> window_system_size(SDL_Window* window);
// The window system's word, in one of its own events (SDL_SYSWMEVENT),
// that a window now has this size; none for any other event. SDL passes
// such a word on as a window event only where its own idea of the size
// changed.
std::optional<VisibleSize> window_system_resize(const SDL_Event& event);

}  // namespace velota
