// The window and what is drawn in it, on the thread that owns SDL's video.
// A frame is turned into colours once, when it arrives; every redraw then
// scales it: whole factors with nearest-neighbour into a texture of its own,
// the rest with linear filtering into the 4:3 area of the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/frame_exchange.h"
#include "platform/backends/sdl/picture_geometry.h"
#include "platform/backends/sdl/sharp_scaler.h"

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
    bool sharp = false;  // nearest-neighbour all the way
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

  Presenter(SdlPtr<SDL_Window> window, SdlPtr<SDL_Renderer> renderer, const Options& options);

 private:
  void upload();
  bool ensure_source(int width, int height);
  SDL_Texture* scaled_texture(const ScalePlan& plan);
  SDL_Texture* area_texture(const ScalePlan& plan);
  void draw();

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
  // A renderer that draws on the processor: the picture is scaled there in
  // one pass, into a texture of the area's size.
  bool processor_scaling_ = false;
  SharpScaler scaler_;
  SdlPtr<SDL_Texture> area_;
  ScalePlan area_plan_;
  int area_picture_w_ = 0, area_picture_h_ = 0;
  bool area_valid_ = false;
  int max_texture_ = 4096;
  int width_ = 0, height_ = 0;          // of the last frame
  std::vector<std::uint32_t> colours_;  // the last frame in ARGB
};

}  // namespace velota
