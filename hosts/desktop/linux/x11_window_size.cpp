// The window's size as the X server has it, which is the truth where SDL's
// differs (window_area.h): asked of the server, and read from its word that
// a window was reconfigured. Nothing of this on other video drivers.
#include "hosts/desktop/window_system.h"

#ifdef VELOTA_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace velota {

std::optional<VisibleSize> window_system_size([[maybe_unused]] SDL_Window* window) {
#ifdef VELOTA_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
      return VisibleSize{attributes.width, attributes.height};
    }
  }
#endif
  return std::nullopt;
}

std::optional<VisibleSize> window_system_resize([[maybe_unused]] const SDL_Event& event) {
#ifdef VELOTA_HAVE_X11
  if (event.type == SDL_SYSWMEVENT && event.syswm.msg != nullptr &&
      event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
      event.syswm.msg->msg.x11.event.type == ConfigureNotify) {
    const XConfigureEvent& configured = event.syswm.msg->msg.x11.event.xconfigure;
    return VisibleSize{configured.width, configured.height};
  }
#endif
  return std::nullopt;
}

}  // namespace velota
