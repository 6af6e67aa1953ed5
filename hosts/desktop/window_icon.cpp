#include "hosts/desktop/window_icon.h"

#include <memory>
#include <vector>

#include "art/built_icon.h"

namespace velota {

void set_window_icon(SDL_Window* window) {
  if (!window) return;
  // SDL takes the pixels as writable, and copies them.
  const std::span<const std::uint8_t> built = art::built_icon();
  std::vector<std::uint8_t> pixels(built.begin(), built.end());
  // RGBA32 is the byte order red, green, blue, alpha whatever the machine.
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWindowIconSize, kWindowIconSize, 32,
                                         kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32),
      &SDL_FreeSurface);
  if (surface) SDL_SetWindowIcon(window, surface.get());
}

}  // namespace velota
