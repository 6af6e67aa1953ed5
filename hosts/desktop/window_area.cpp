#include "hosts/desktop/window_area.h"

#include <algorithm>
#include <optional>

#ifdef VELOTA_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace velota {

namespace {

// The size the window system gives the window, where it can be asked.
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

}  // namespace

VisibleSize visible_output(VisibleSize output, VisibleSize sdl, VisibleSize real) {
  if (sdl.w <= 0 || sdl.h <= 0 || real.w <= 0 || real.h <= 0) return output;
  // In pixels, as the output counts them.
  const long w = static_cast<long>(real.w) * output.w / sdl.w;
  const long h = static_cast<long>(real.h) * output.h / sdl.h;
  return {static_cast<int>(std::min<long>(w, output.w)),
          static_cast<int>(std::min<long>(h, output.h))};
}

WindowSystemSize::WindowSystemSize(SDL_Window* window) : window_(window) {
  // SDL hands on the window system's own events only when asked to.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

VisibleSize WindowSystemSize::visible_output(int output_width, int output_height) {
  if (!asked_) {
    real_ = window_system_size(window_).value_or(VisibleSize{});
    asked_ = true;
  }
  VisibleSize sdl;
  SDL_GetWindowSize(window_, &sdl.w, &sdl.h);
  return velota::visible_output({output_width, output_height}, sdl, real_);
}

bool WindowSystemSize::may_change(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) return true;
#ifdef VELOTA_HAVE_X11
  if (event.type == SDL_SYSWMEVENT && event.syswm.msg != nullptr &&
      event.syswm.msg->subsystem == SDL_SYSWM_X11) {
    return event.syswm.msg->msg.x11.event.type == ConfigureNotify;
  }
#endif
  return false;
}

void WindowSystemSize::notice(const SDL_Event& event) {
  if (!may_change(event)) return;
#ifdef VELOTA_HAVE_X11
  if (event.type == SDL_SYSWMEVENT) {
    const XConfigureEvent& configured = event.syswm.msg->msg.x11.event.xconfigure;
    if (asked_ && configured.width == real_.w && configured.height == real_.h) return;
  }
#endif
  forget();
}

WindowSize window_within(WindowSize asked, VisibleSize usable) {
  if (usable.w <= 0 || usable.h <= 0) return asked;
  return {std::min(asked.w, usable.w), std::min(asked.h, usable.h)};
}

}  // namespace velota
