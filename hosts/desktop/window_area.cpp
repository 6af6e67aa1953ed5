/*
 * Works out how much of SDL's output the window really shows. WindowSystemSize caches the window
 * system's answer: visible_output() asks while asked_ is false, then scales, and notice() clears
 * asked_ after events that may change the size.
 */
#include "hosts/desktop/window_area.h"

#include <algorithm>
#include <optional>

#include "hosts/desktop/window_system.h"

namespace velota {

// An output of 3840 x 2160, with SDL's size 1920 x 1080 and a real 800 x 600, gives 1600 x 1200.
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
    // No answer becomes 0 x 0, for which the whole output is used; asked_ is set all the same, so
    // the question is not repeated at every frame.
    real_ = window_system_size(window_).value_or(VisibleSize{});
    asked_ = true;
  }
  VisibleSize sdl;
  SDL_GetWindowSize(window_, &sdl.w, &sdl.h);
  return velota::visible_output({output_width, output_height}, sdl, real_);
}

bool WindowSystemSize::may_change(const SDL_Event& event) {
  return event.type == SDL_WINDOWEVENT || window_system_resize(event).has_value();
}

void WindowSystemSize::notice(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    forget();
    return;
  }
  const std::optional<VisibleSize> resized = window_system_resize(event);
  if (!resized || (asked_ && resized->w == real_.w && resized->h == real_.h)) return;
  forget();
}

WindowSize window_within(WindowSize asked, VisibleSize usable) {
  if (usable.w <= 0 || usable.h <= 0) return asked;
  return {std::min(asked.w, usable.w), std::min(asked.h, usable.h)};
}

}  // namespace velota
