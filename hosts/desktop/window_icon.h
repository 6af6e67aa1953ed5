// The window's icon: the program's own icon, painted at build time.
#pragma once

#include <SDL.h>

#include "art/built_icon.h"

namespace velota {

inline constexpr int kWindowIconSize = art::kBuiltIconSize;

// Nothing happens without a window.
void set_window_icon(SDL_Window* window);

}  // namespace velota
