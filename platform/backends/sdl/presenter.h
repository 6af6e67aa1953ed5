// The window and what is drawn in it, on the thread that owns SDL's video.
// A frame is turned into colours when it arrives, only where it differs
// from the last one. With a graphics card every redraw then scales it:
// whole factors with nearest-neighbour into a texture of its own, the rest
// with linear filtering into the 4:3 area of the window. Without one the
// picture is scaled on the processor straight into the window's surface,
// again only where it changed, and only that part goes to the screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/sdl/frame_exchange.h"
#include "platform/backends/shared/coloured_picture.h"
#include "platform/backends/shared/picture_geometry.h"
#include "platform/backends/shared/window_painter.h"

namespace velota {

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

class Presenter {
 public:
  struct Options {
    bool fullscreen = false;
    bool sharp = false;                // nearest-neighbour all the way
    std::optional<WindowSize> window;  // the first size; none: what fits the desktop
  };

  // Opens the window; null, with the reason in `error`, when there is no
  // display to open it on. SDL's video must be initialised.
  static std::unique_ptr<Presenter> open(const Options& options, std::string& error);

  // Takes a new frame and draws it.
  void show(const Frame& frame);
  // Draws the last frame again (the window was resized, exposed, ...).
  void redraw();
  // The renderer lost its textures: make them anew and draw.
  void reset_textures();
  void toggle_fullscreen();
  void set_cursor_hidden(bool hidden);

  std::uint32_t window_id() const;
  SDL_Window* window() const { return window_.get(); }
  // Whether presenting waits for the display's refresh.
  bool paced_by_display() const { return vsync_; }
  int refresh_hz() const;
  std::string renderer_name() const;

  // Without a renderer, draws into the window's surface.
  Presenter(SdlPtr<SDL_Window> window, SdlPtr<SDL_Renderer> renderer, const Options& options);

 private:
  void upload(bool everything);
  bool ensure_source(int width, int height);
  SDL_Texture* scaled_texture(const ScalePlan& plan);
  void draw();
  // Scales the picture into the window's surface: all of it, or what changed.
  void draw_on_surface(bool everything);

  Options options_;
  SdlPtr<SDL_Window> window_;
  SdlPtr<SDL_Renderer> renderer_;
  SdlPtr<SDL_Texture> source_;  // the picture at its own size
  SdlPtr<SDL_Texture> scaled_;  // enlarged by whole factors
  int source_w_ = 0, source_h_ = 0;
  int scaled_w_ = 0, scaled_h_ = 0;
  bool scaled_valid_ = false;
  bool vsync_ = false;
  bool targets_ = false;
  int max_texture_ = 4096;
  ColouredPicture picture_;  // the last frame in ARGB, with a renderer

  // Without a renderer: what the window's surface holds.
  WindowPainter painter_;
  SDL_Surface* surface_ = nullptr;
  std::vector<SDL_Rect> update_;
};

}  // namespace velota
