/*
 * Shows frames in an SDL window by one of two paths, chosen in open and fixed by whether renderer_
 * is null. With a renderer, show turns the frame into colours in picture_, upload copies them to
 * the source_ texture, and draw puts that on the screen, usually by way of the enlarged scaled_
 * texture. Without one, show hands the frame to painter_, and draw_on_surface lets it write into
 * the window's own pixels. Redraws start from the picture already kept, so they need no new frame.
 */
#include "platform/backends/sdl/presenter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/backends/sdl/window_area.h"

namespace velota {

namespace {

// Whether the scaler's blends work on pixels of this surface: 32 bits,
// green in the middle byte, red and blue around it, alpha (if any) on top.
bool scalable_surface(const SDL_Surface* surface) {
  // Callers pass the result of SDL_GetWindowSurface straight in, and that is null on failure.
  if (surface == nullptr) return false;
  const SDL_PixelFormat* f = surface->format;
  // The red and blue masks are joined before the comparison, so either order of the two passes:
  // the blend treats both alike, and show maps the palette to the surface's own order.
  return f->BytesPerPixel == 4 && f->Gmask == 0x00FF00u && (f->Rmask | f->Bmask) == 0xFF00FFu &&
         (f->Amask == 0 || f->Amask == 0xFF000000u);
}

WindowSize window_size_for_desktop() {
  SDL_Rect usable;
  // Display 0 stands in for the window's display, as there is no window yet. When its bounds can't
  // be had, first_window_size gets 0 by 0 and has to choose without them.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return first_window_size(0, 0);
  return first_window_size(usable.w, usable.h);
}

// Whether the renderer's OpenGL is drawn by the processor (a machine
// without a graphics card, a virtual display): SDL's own software renderer
// does the same work for a fraction of the processor time there.
bool drawn_by_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string_view name = info.name;
  // SDL's OpenGL ES renderers have "opengl" in their names too, so they go on to the test below;
  // other renderers are kept as they are.
  if (name.find("opengl") == std::string_view::npos) return false;
  // glGetString answers for the context current on this thread, so without one there is nothing to
  // ask.
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string(kGlRenderer);
  if (text == nullptr) return false;
  std::string gl_renderer(reinterpret_cast<const char*>(text));
  // Lower case makes the search independent of how the driver writes its name, so the names in the
  // list below must be lower case. The lambda takes unsigned char because std::tolower is
  // undefined for negative values.
  std::transform(gl_renderer.begin(), gl_renderer.end(), gl_renderer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view soft : {"llvmpipe", "softpipe", "swrast", "software"}) {
    if (gl_renderer.find(soft) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Presenter> Presenter::open(const Options& options, std::string& error) {
  // A game in desktop fullscreen should not vanish when the player looks
  // at another window.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  const WindowSize size = options.window.value_or(window_size_for_desktop());
  // With high DPI allowed, the window's size in pixels can be larger than the size asked for here,
  // so drawing asks for the output size instead of using this one.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SdlPtr<SDL_Window> window(SDL_CreateWindow("Velota", SDL_WINDOWPOS_CENTERED,
                                             SDL_WINDOWPOS_CENTERED, size.w, size.h, flags));
  if (!window) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window.get(), 320, 240);
  SdlPtr<SDL_Renderer> renderer(SDL_CreateRenderer(
      window.get(), -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
  // A renderer driver named by hint is kept, even if its OpenGL turns out to run on the processor.
  const bool renderer_chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  // The renderer has to be gone before the window's surface is asked for: SDL does not let the two
  // be used on the same window.
  if (renderer && !renderer_chosen && drawn_by_processor(renderer.get())) renderer.reset();
  if (!renderer) {
    // Straight into the window's shared memory, not through OpenGL again,
    // and without a renderer between: only what changed goes to the screen.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (scalable_surface(SDL_GetWindowSurface(window.get()))) {
      return std::make_unique<Presenter>(std::move(window), nullptr, options);
    }
    // Reached when the surface is missing or has a pixel layout the scaler can't blend; SDL's
    // software renderer then does the conversion.
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!renderer) {
    error = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<Presenter>(std::move(window), std::move(renderer), options);
}

// The members are destroyed in reverse order of declaration, so the textures go before the
// renderer and the renderer before the window, as SDL needs. If the renderer's details can't be
// read, vsync and render targets count as absent and the texture limit stays 4096.
Presenter::Presenter(SdlPtr<SDL_Window> window, SdlPtr<SDL_Renderer> renderer,
                     const Options& options)
    : options_(options),
      window_(std::move(window)),
      renderer_(std::move(renderer)),
      painter_(options.sharp, max_texture_) {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    if (info.max_texture_width > 0 && info.max_texture_height > 0) {
      // One limit serves both directions, so the smaller counts: 16384 by 8192 gives 8192.
      max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    }
  }
  draw();
}

std::uint32_t Presenter::window_id() const { return SDL_GetWindowID(window_.get()); }

int Presenter::refresh_hz() const {
  SDL_DisplayMode mode;
  // SDL gives a negative index on failure; the first display is used then.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
  // SDL reports a refresh rate of 0 when it doesn't know it, which also leads to the 60 below.
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return 60;
}

std::string Presenter::renderer_name() const {
  if (!renderer_) return "window surface, scaled on the processor";
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) != 0) return "unknown";
  return info.name;
}

void Presenter::show(const Frame& frame) {
  if (!renderer_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (!scalable_surface(surface)) return;
    ColourLookup lookup;
    // The palette is mapped to the surface's pixel format once per frame, so the painter can store
    // looked-up values without converting each pixel.
    std::transform(
        frame.palette.begin(), frame.palette.end(), lookup.begin(),
        [surface](const Rgb& c) { return SDL_MapRGBA(surface->format, c.r, c.g, c.b, 255); });
    painter_.take(frame, lookup);
    draw_on_surface(false);
    return;
  }
  // The result says whether the whole picture must be uploaded; otherwise picture_.changes() lists
  // the parts that differ.
  const bool everything = picture_.take(frame, argb_lookup(frame.palette));
  upload(everything);
  draw();
}

void Presenter::redraw() { draw(); }

// picture_ still holds the last frame's colours, so both textures can be rebuilt from it without
// waiting for the game.
void Presenter::reset_textures() {
  source_.reset();
  scaled_.reset();
  source_w_ = source_h_ = scaled_w_ = scaled_h_ = 0;
  upload(true);
  draw();
}

void Presenter::toggle_fullscreen() {
  // The desktop fullscreen flag is made of two bits, one shared with ordinary fullscreen, so the
  // test is for both and not just for a non-zero result.
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                    SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  draw();
}

void Presenter::set_cursor_hidden(bool hidden) {
  SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

// Keeps the texture while the size stays the same. A new one has undefined contents, so the caller
// must fill it whole; after a failure source_ is null and the next call tries again.
bool Presenter::ensure_source(int width, int height) {
  if (source_ && source_w_ == width && source_h_ == height) return true;
  source_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, width, height));
  if (!source_) return false;
  SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
  source_w_ = width;
  source_h_ = height;
  return true;
}

void Presenter::upload(bool everything) {
  scaled_valid_ = false;
  const int width = picture_.width(), height = picture_.height();
  if (width <= 0 || height <= 0) return;
  // This has to come before ensure_source, which updates source_w_ and source_h_ and so would hide
  // that the texture is new.
  if (!source_ || source_w_ != width || source_h_ != height) everything = true;
  if (!ensure_source(width, height)) return;
  const std::uint32_t* colours = picture_.colours().data();
  const int pitch = width * static_cast<int>(sizeof(std::uint32_t));
  if (everything) {
    SDL_UpdateTexture(source_.get(), nullptr, colours, pitch);
    return;
  }
  for (const PixelRect& change : picture_.changes()) {
    const SDL_Rect rect{change.x, change.y, change.w, change.h};
    // The pitch stays that of the whole picture, as the pointer moves into it: at width 320 a
    // change at x 16, y 10 starts at pixel 10 * 320 + 16 = 3216.
    SDL_UpdateTexture(source_.get(), &rect, colours + change.y * width + change.x, pitch);
  }
}

// Returns the picture enlarged by whole factors, say 320 by 200 with factors 3 and 4 as 960 by
// 800. It is rendered again after an upload or a change of size, so plain redraws reuse it. Null
// makes draw scale straight from source_.
SDL_Texture* Presenter::scaled_texture(const ScalePlan& plan) {
  const int w = picture_.width() * plan.factor_x;
  const int h = picture_.height() * plan.factor_y;
  if (!scaled_ || scaled_w_ != w || scaled_h_ != h) {
    scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_TARGET, w, h));
    if (!scaled_) return nullptr;
    SDL_SetTextureScaleMode(scaled_.get(), SDL_ScaleModeLinear);
    scaled_w_ = w;
    scaled_h_ = h;
    scaled_valid_ = false;
  }
  if (!scaled_valid_) {
    // draw may have left source_ on linear filtering, which would blur the enlargement.
    SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_.get(), scaled_.get());
    SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr);
    // Back to the window, or draw's next copy would go into this texture.
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    scaled_valid_ = true;
  }
  return scaled_.get();
}

void Presenter::draw() {
  if (!renderer_) {
    draw_on_surface(true);
    return;
  }
  SDL_Renderer* r = renderer_.get();
  SDL_SetRenderTarget(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  // The back buffer's contents are undefined after a present, so it is cleared each time; this
  // also blackens the borders around the picture.
  SDL_RenderClear(r);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r, &out_w, &out_h);
  const VisibleSize seen = visible_output(window_.get(), out_w, out_h);
  out_w = seen.w;
  out_h = seen.h;
  if (picture_.width() > 0 && picture_.height() > 0 && source_) {
    const ScalePlan plan =
        plan_scaling(picture_.width(), picture_.height(), out_w, out_h, max_texture_);
    const SDL_Rect area{plan.area.x, plan.area.y, plan.area.w, plan.area.h};
    SDL_Texture* scaled = (options_.sharp || !targets_) ? nullptr : scaled_texture(plan);
    if (scaled) {
      SDL_RenderCopy(r, scaled, nullptr, &area);
    } else {
      SDL_SetTextureScaleMode(source_.get(),
                              options_.sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      SDL_RenderCopy(r, source_.get(), nullptr, &area);
    }
  }
  SDL_RenderPresent(r);
}

void Presenter::draw_on_surface(bool everything) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (!scalable_surface(surface)) return;
  // A surface made anew (the window resized, fullscreen) holds nothing yet.
  if (surface != surface_) everything = true;
  // Kept just for comparison with the next call's surface; SDL owns it and frees it.
  surface_ = surface;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const VisibleSize seen = visible_output(window_.get(), surface->w, surface->h);
  const WindowPixels out{static_cast<std::uint32_t*>(surface->pixels),
                         surface->pitch / static_cast<int>(sizeof(std::uint32_t)), seen.w, seen.h,
                         SDL_MapRGBA(surface->format, 0, 0, 0, 255)};
  const std::vector<PixelRect>& written = painter_.paint(out, everything);
  // Unlocked before the update below, which copies from the surface to the screen.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  update_.clear();
  for (const PixelRect& w : written) update_.push_back({w.x, w.y, w.w, w.h});
  if (!update_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_.get(), update_.data(), static_cast<int>(update_.size()));
  }
}

}  // namespace velota
