// The window's icon: the program's own icon, painted when the window opens.
#pragma once

#include <SDL.h>

namespace velota {

// The size painted for the window; window managers scale it for their
// task bars and switchers.
inline constexpr int kWindowIconSize = 64;

// Nothing happens without a window.
void set_window_icon(SDL_Window* window);

}  // namespace velota
