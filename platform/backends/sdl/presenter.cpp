#include "platform/backends/sdl/presenter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

namespace velota {

namespace {

std::uint32_t argb(const Rgb& c) {
  return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

WindowSize window_size_for_desktop() {
  SDL_Rect usable;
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
  if (name.find("opengl") == std::string_view::npos) return false;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string(kGlRenderer);
  if (text == nullptr) return false;
  std::string gl_renderer(reinterpret_cast<const char*>(text));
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
  const WindowSize size = window_size_for_desktop();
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
  const bool renderer_chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  if (renderer && !renderer_chosen && drawn_by_processor(renderer.get())) renderer.reset();
  if (!renderer) {
    // Straight into the window's shared memory, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!renderer) {
    error = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<Presenter>(std::move(window), std::move(renderer), options);
}

Presenter::Presenter(SdlPtr<SDL_Window> window, SdlPtr<SDL_Renderer> renderer,
                     const Options& options)
    : options_(options), window_(std::move(window)), renderer_(std::move(renderer)) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    processor_scaling_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 && !options_.sharp;
    if (info.max_texture_width > 0 && info.max_texture_height > 0) {
      max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    }
  }
  draw();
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

std::string Presenter::renderer_name() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) != 0) return "unknown";
  return info.name;
}

void Presenter::show(const Frame& frame) {
  width_ = frame.width;
  height_ = frame.height;
  const std::size_t count = static_cast<std::size_t>(std::max(0, width_ * height_));
  colours_.resize(count);
  std::array<std::uint32_t, 256> lookup;
  std::transform(frame.palette.begin(), frame.palette.end(), lookup.begin(), argb);
  const std::size_t given = std::min(count, frame.pixels.size());
  for (std::size_t i = 0; i < given; ++i) colours_[i] = lookup[frame.pixels[i]];
  std::fill(colours_.begin() + static_cast<std::ptrdiff_t>(given), colours_.end(), lookup[0]);
  upload();
  draw();
}

void Presenter::redraw() { draw(); }

void Presenter::reset_textures() {
  source_.reset();
  scaled_.reset();
  area_.reset();
  source_w_ = source_h_ = scaled_w_ = scaled_h_ = 0;
  upload();
  draw();
}

void Presenter::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                    SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  draw();
}

void Presenter::set_cursor_hidden(bool hidden) {
  SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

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

void Presenter::upload() {
  scaled_valid_ = false;
  area_valid_ = false;
  if (processor_scaling_) return;  // scaled straight from colours_
  if (width_ <= 0 || height_ <= 0 || !ensure_source(width_, height_)) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_.get(), nullptr, &pixels, &pitch) != 0) return;
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
  for (int y = 0; y < height_; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                colours_.data() + static_cast<std::ptrdiff_t>(y) * width_, row_bytes);
  }
  SDL_UnlockTexture(source_.get());
}

SDL_Texture* Presenter::scaled_texture(const ScalePlan& plan) {
  const int w = width_ * plan.factor_x;
  const int h = height_ * plan.factor_y;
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
    SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_.get(), scaled_.get());
    SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    scaled_valid_ = true;
  }
  return scaled_.get();
}

SDL_Texture* Presenter::area_texture(const ScalePlan& plan) {
  if (!area_ || !(plan == area_plan_) || area_picture_w_ != width_ || area_picture_h_ != height_) {
    if (!area_ || plan.area.w != area_plan_.area.w || plan.area.h != area_plan_.area.h) {
      area_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, plan.area.w, plan.area.h));
      if (!area_) return nullptr;
    }
    scaler_.prepare(width_, height_, plan);
    area_plan_ = plan;
    area_picture_w_ = width_;
    area_picture_h_ = height_;
    area_valid_ = false;
  }
  if (!area_valid_) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(area_.get(), nullptr, &pixels, &pitch) != 0) return nullptr;
    scaler_.scale(colours_, static_cast<std::uint32_t*>(pixels),
                  pitch / static_cast<int>(sizeof(std::uint32_t)));
    SDL_UnlockTexture(area_.get());
    area_valid_ = true;
  }
  return area_.get();
}

void Presenter::draw() {
  SDL_Renderer* r = renderer_.get();
  SDL_SetRenderTarget(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r, &out_w, &out_h);
  if (width_ > 0 && height_ > 0 && processor_scaling_) {
    const ScalePlan plan = plan_scaling(width_, height_, out_w, out_h, max_texture_);
    const SDL_Rect area{plan.area.x, plan.area.y, plan.area.w, plan.area.h};
    if (plan.area.w > 0 && plan.area.h > 0) {
      if (SDL_Texture* scaled = area_texture(plan)) SDL_RenderCopy(r, scaled, nullptr, &area);
    }
  } else if (width_ > 0 && height_ > 0 && source_) {
    const ScalePlan plan = plan_scaling(width_, height_, out_w, out_h, max_texture_);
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

}  // namespace velota
