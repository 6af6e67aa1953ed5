// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as a player sees it: the first moment any pixel of a new
// program's window that is not black is on screen.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <optional>
#include <set>
#include <vector>

#include "bench/desktop/sound_recording.h"

namespace velota::bench {

// A rectangle of a window's pixels, as the X server holds them.
std::vector<char> grab(Display* x, Window w, int left, int top, int width, int height);

// Watches for the window of a program started after it is made, and for
// what is drawn in it. It never reads the whole window over and over (a
// 1280x960 window is 4.9 MB a look, whose copying would compete with the
// program for the X server, the more the larger the window): the server
// says when a window appears and, through XDamage, when and where anything
// is drawn in it. That moment is the stamp; then the probe looks at a few
// rows of what was drawn, and, when those are all black, at all of it once
// the drawing pauses, so that a lone glyph still counts from the moment it
// was drawn.
class FirstPixels {
 public:
  explicit FirstPixels(Display* x);  // before the program starts
  FirstPixels(const FirstPixels&) = delete;
  FirstPixels& operator=(const FirstPixels&) = delete;

  bool usable() const { return damage_event_base_ >= 0; }
  // Waits for the first drawn pixels of the window of `child`, until
  // `deadline` or the child is gone.
  std::optional<SteadyClock::time_point> wait(pid_t child, SteadyClock::time_point deadline);
  // The window the pixels were drawn in, once wait has seen them.
  std::optional<Window> window() const { return window_; }

 private:
  struct Drawn {  // damage seen together, found black in a quick look
    SteadyClock::time_point at;
    std::vector<XRectangle> areas;
  };
  void find_window(SteadyClock::time_point now);
  std::vector<XRectangle> read_events();
  bool quick_look_lit(const std::vector<XRectangle>& areas);
  std::optional<SteadyClock::time_point> confirm();

  Display* x_;
  std::set<Window> before_;
  pid_t child_ = 0;
  std::optional<SteadyClock::time_point> drawn_;
  int damage_event_base_ = -1;
  std::optional<Window> window_;
  Damage damage_ = 0;
  std::vector<Drawn> unconfirmed_;
  SteadyClock::time_point last_drawn_{};
};

}  // namespace velota::bench
