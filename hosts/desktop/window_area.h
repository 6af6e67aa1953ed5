// Where the window's pixels really are. SDL takes a window to be the size
// it asked for: gone full screen on a desktop without a window manager, it
// takes (and reports in its own resize events) the display's size while the
// window keeps its own, and a picture laid out for the display falls off
// the window. The window system's word is the truth: SDL's output is used
// only as far as the window reaches, from its top-left corner.
#pragma once

#include <SDL.h>

#include "hosts/common/picture_geometry.h"

namespace velota {

struct VisibleSize {
  int w = 0, h = 0;
};

// The window system's size of one window, asked once and then again only
// after an event that may have changed it: asking is a round trip to the
// display server, which drawing would otherwise wait for at every frame.
class WindowSystemSize {
 public:
  explicit WindowSystemSize(SDL_Window* window);
  // The part of an output of this many pixels that the window shows, from
  // the size last learnt.
  VisibleSize visible_output(int output_width, int output_height);
  // The size may have changed: the next visible_output() asks again.
  void forget() { asked_ = false; }
  // An event of the window's: forgets the size after one that may have
  // changed it, but not after the window system's word of a size already
  // known (the window moved, say).
  void notice(const SDL_Event& event);
  // Whether an event may change a window's size: any window event, and the
  // window system's own word of a new size (window_system.h).
  static bool may_change(const SDL_Event& event);

 private:
  SDL_Window* window_;
  bool asked_ = false;
  VisibleSize real_;  // when asked_: 0 x 0 where the window system cannot say
};

// The same, where SDL takes the window to be `sdl` in its own units (which
// are not pixels on a high-density display) and the window system says it
// is `real`.
VisibleSize visible_output(VisibleSize output, VisibleSize sdl, VisibleSize real);

// A window asked for (--window, the settings file) cut down, side by side,
// to the screen's usable area (the screen less its panels): a larger one
// costs memory and drawing time for pixels nobody sees. As asked when it
// fits or the area is unknown (0).
WindowSize window_within(WindowSize asked, VisibleSize usable);

}  // namespace velota
