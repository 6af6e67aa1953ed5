// The window lost, on X: every later request on a window destroyed from
// outside fails with BadWindow, and Xlib's default answer to an error is
// to print it and exit with 1; the connection lost, Xlib would say so and
// exit at once. Nothing of this on other video drivers.
#include <atomic>
#include <cstdlib>
#include <utility>

#include "hosts/desktop/window_system.h"

#ifdef VELOTA_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace velota {

namespace {

std::atomic<bool> window_lost_{false};

#ifdef VELOTA_HAVE_X11
std::function<void()> connection_lost;

int on_x11_io_error(Display* /*display*/) {
  if (connection_lost) connection_lost();
  std::_Exit(1);
}

std::atomic<unsigned long> watched{0};
XErrorHandler previous = nullptr;

int on_x11_error(Display* display, XErrorEvent* error) {
  const unsigned long window = watched.load();
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    window_lost_.store(true);
    return 0;
  }
  return previous != nullptr ? previous(display, error) : 0;
}
#endif

}  // namespace

void watch_window_system_errors() {
#ifdef VELOTA_HAVE_X11
  static const bool installed = [] {
    previous = XSetErrorHandler(on_x11_error);
    return true;
  }();
  (void)installed;
#endif
}

void watch_window_loss([[maybe_unused]] SDL_Window* window) {
#ifdef VELOTA_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11) {
    watched.store(info.info.x11.window);
  }
#endif
}

bool window_lost() { return window_lost_.load(); }

void watch_window_system_connection([[maybe_unused]] std::function<void()> lost) {
#ifdef VELOTA_HAVE_X11
  connection_lost = std::move(lost);
  XSetIOErrorHandler(on_x11_io_error);
#endif
}

}  // namespace velota
