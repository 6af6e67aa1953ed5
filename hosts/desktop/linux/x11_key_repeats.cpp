// A key held down on X comes again some 25 times a second, as a press
// of a key that is already down (the server's auto-repeat, which SDL asks
// to be sent without the releases between). SDL works for every one: it
// tells the window manager of the user's latest action (a property change,
// which the server passes on to the window manager and back), and wakes
// the window's loop. The game's keyboard repeats nothing, so these presses
// are dropped as Xlib reads them, before SDL sees them. Nothing of this on
// other video drivers.
#include <atomic>
#include <bitset>

#include "hosts/desktop/window_system.h"

#ifdef VELOTA_HAVE_X11
#include <SDL_syswm.h>
// Last: its macros (min, max, ...) are no names for the headers above.
#include <X11/Xlibint.h>
#endif

namespace velota {

namespace {

std::atomic<std::uint64_t> dropped{0};

#ifdef VELOTA_HAVE_X11
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// All of this is used with the display locked, by the thread reading it.
Display* hooked = nullptr;
WireToEvent previous_press = nullptr, previous_release = nullptr;
WireToEvent previous_focus_in = nullptr, previous_focus_out = nullptr;
std::bitset<256> down;  // the keys pressed and not let go, by key code

Bool on_press(Display* display, XEvent* event, xEvent* wire) {
  if (previous_press(display, event, wire) == False) return False;
  const unsigned int code = event->xkey.keycode & 0xFFu;
  if (down.test(code)) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return False;  // not queued
  }
  down.set(code);
  return True;
}

Bool on_release(Display* display, XEvent* event, xEvent* wire) {
  if (previous_release(display, event, wire) == False) return False;
  down.reset(event->xkey.keycode & 0xFFu);
  return True;
}

// A key let go while another window had the keyboard sends this one no
// release: whatever is down when the focus comes or goes is forgotten, and
// the next press of every key is taken (SDL knows a key that stayed down
// meanwhile, and marks that press a repeat).
Bool on_focus_in(Display* display, XEvent* event, xEvent* wire) {
  down.reset();
  return previous_focus_in(display, event, wire);
}

Bool on_focus_out(Display* display, XEvent* event, xEvent* wire) {
  down.reset();
  return previous_focus_out(display, event, wire);
}
#endif

}  // namespace

void drop_key_repeats([[maybe_unused]] SDL_Window* window) {
#ifdef VELOTA_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* display = info.info.x11.display;
  if (display == hooked) return;
  // This thread is the one that reads the display: no event is converted
  // while the hooks go in.
  hooked = display;
  down.reset();
  previous_press = XESetWireToEvent(display, KeyPress, on_press);
  previous_release = XESetWireToEvent(display, KeyRelease, on_release);
  previous_focus_in = XESetWireToEvent(display, FocusIn, on_focus_in);
  previous_focus_out = XESetWireToEvent(display, FocusOut, on_focus_out);
#endif
}

std::uint64_t key_repeats_dropped() { return dropped.load(std::memory_order_relaxed); }

}  // namespace velota
