#include "hosts/desktop/presenter.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "hosts/desktop/gl_probe.h"
#include "hosts/desktop/quiet_standard_error.h"
#include "hosts/desktop/surface_presenter.h"
#include "hosts/desktop/texture_presenter.h"
#include "hosts/desktop/window_area.h"

namespace velota {

namespace {

WindowSize window_size_for_desktop() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return first_window_size(0, 0);
  return first_window_size(usable.w, usable.h);
}

// SDL's reason for the last failure, for a caller that wants it.
void sdl_error(std::string* error) {
  if (error) *error = SDL_GetError();
}

SdlPtr<SDL_Window> open_window(const Presenter::Options& options, std::string* error) {
  const WindowSize size = options.window.value_or(window_size_for_desktop());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SdlPtr<SDL_Window> window(SDL_CreateWindow("Velota", SDL_WINDOWPOS_CENTERED,
                                             SDL_WINDOWPOS_CENTERED, size.w, size.h, flags));
  if (!window) {
    sdl_error(error);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window.get(), kSmallestWindow.w, kSmallestWindow.h);
  return window;
}

// The size asked for, cut to the screen the window opens on, saying so.
Presenter::Options fitted_to_screen(Presenter::Options options) {
  SDL_Rect usable;
  if (!options.window || SDL_GetDisplayUsableBounds(0, &usable) != 0) return options;
  const WindowSize asked = *options.window;
  options.window = window_within(asked, {usable.w, usable.h});
  if (*options.window != asked) {
    std::cerr << "velota: a window of " << asked.w << 'x' << asked.h
              << " does not fit the screen's " << usable.w << 'x' << usable.h
              << " free for it; it is " << options.window->w << 'x' << options.window->h
              << std::endl;
  }
  return options;
}

// The window closed, SDL's video started anew (which drops the connection
// to the display and what SDL decided for it), and the window opened again.
// Quiet, as its first start is: on Wayland the decorations' library looks
// for its plugins again and says on standard error when it has none.
SdlPtr<SDL_Window> reopened(SdlPtr<SDL_Window> window, const Presenter::Options& options,
                            std::string* error) {
  const QuietStandardError quiet;
  window.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    sdl_error(error);
    return nullptr;
  }
  return open_window(options, error);
}

}  // namespace

std::unique_ptr<Presenter> Presenter::open(const Options& asked, std::string* error) {
  // A game in desktop fullscreen should not vanish when the player looks
  // at another window.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  const Options options = fitted_to_screen(asked);
  SdlPtr<SDL_Window> window = open_window(options, error);
  if (!window) return nullptr;

  // A renderer the player asked for (SDL_RENDER_DRIVER) is taken as it is.
  const bool renderer_chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  if (renderer_chosen || has_render_node(render_node_directory())) {
    SdlPtr<SDL_Renderer> renderer(SDL_CreateRenderer(
        window.get(), -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (renderer && (renderer_chosen || !drawn_by_processor(renderer.get()))) {
      return std::make_unique<TexturePresenter>(std::move(window), std::move(renderer), options);
    }
    if (renderer) {
      // OpenGL on the processor after all. Its driver keeps its threads and
      // memory for as long as the connection to the display lasts, whatever
      // is destroyed: so the renderer, the window it made into an OpenGL
      // one, and that connection all go, and a plain window takes their place.
      renderer.reset();
      window = reopened(std::move(window), options, error);
      if (!window) return nullptr;
    }
  }
  // Straight into the window's shared memory, not through OpenGL, and
  // without a renderer between: only what changed goes to the screen.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SurfacePresenter::can_draw_on(window.get())) {
    return std::make_unique<SurfacePresenter>(std::move(window), options);
  }
  // A window with no pixels of its own (SDL's Wayland backend has none)
  // gets a surface only through a renderer SDL keeps behind it, which SDL
  // allows or refuses once for each start of its video: so the video starts
  // anew and allows it. The picture is still scaled on the processor.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  window = reopened(std::move(window), options, error);
  if (!window) return nullptr;
  if (SurfacePresenter::can_draw_on(window.get())) {
    return std::make_unique<SurfacePresenter>(std::move(window), options);
  }
  SdlPtr<SDL_Renderer> software(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (software) {
    return std::make_unique<TexturePresenter>(std::move(window), std::move(software), options);
  }
  // Whatever renderer SDL can give, on the processor or not: a game drawn
  // slowly is better than none.
  SdlPtr<SDL_Renderer> any(SDL_CreateRenderer(window.get(), -1, 0));
  if (!any) {
    sdl_error(error);
    return nullptr;
  }
  return std::make_unique<TexturePresenter>(std::move(window), std::move(any), options);
}

std::uint32_t Presenter::window_id() const { return SDL_GetWindowID(window_.get()); }

int Presenter::refresh_hz() const {
  SDL_DisplayMode mode;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return 60;
}

void Presenter::reveal() {
  if (revealed_) return;
  revealed_ = true;
  SDL_ShowWindow(window_.get());
}

void Presenter::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                    SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  window_size_.forget();
  redraw();
}

void Presenter::set_cursor_hidden(bool hidden) {
  SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace velota
