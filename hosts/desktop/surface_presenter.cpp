#include "hosts/desktop/surface_presenter.h"

#include <algorithm>
#include <utility>

#include "hosts/desktop/window_area.h"

namespace velota {

namespace {

// The processor scaler draws into textures no larger than this a side.
constexpr int kMaxScaled = 4096;

// Whether the scaler's blends work on pixels of this surface: 32 bits,
// green in the middle byte, red and blue around it, alpha (if any) on top.
bool scalable_surface(const SDL_Surface* surface) {
  if (surface == nullptr) return false;
  const SDL_PixelFormat* f = surface->format;
  return f->BytesPerPixel == 4 && f->Gmask == 0x00FF00u && (f->Rmask | f->Bmask) == 0xFF00FFu &&
         (f->Amask == 0 || f->Amask == 0xFF000000u);
}

}  // namespace

bool SurfacePresenter::can_draw_on(SDL_Window* window) {
  return scalable_surface(SDL_GetWindowSurface(window));
}

SurfacePresenter::SurfacePresenter(SdlPtr<SDL_Window> window, const Options& options)
    : Presenter(std::move(window), options), painter_(options.sharp, kMaxScaled) {}

void SurfacePresenter::show(const Frame& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(window());
  if (!scalable_surface(surface)) return;
  painter_.take(frame.picture(), lookup_of(frame.palette, [surface](const Rgb& c) {
                  return SDL_MapRGBA(surface->format, c.r, c.g, c.b, 255);
                }));
  draw(false, false);
}

void SurfacePresenter::prepare() {
  // The window's pixels are fresh shared memory: touched now, their page
  // faults (4.8 MB at 1280 x 960) are not paid by the first paint.
  SDL_Surface* surface = SDL_GetWindowSurface(window());
  if (!scalable_surface(surface)) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 255));
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void SurfacePresenter::draw(bool everything, bool again) {
  SDL_Surface* surface = SDL_GetWindowSurface(window());
  if (!scalable_surface(surface)) return;
  // A surface made anew (the window resized, fullscreen) holds nothing yet.
  if (surface != surface_) everything = true;
  surface_ = surface;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const VisibleSize seen = visible_output(surface->w, surface->h);
  const WindowPixels out{static_cast<std::uint32_t*>(surface->pixels),
                         surface->pitch / static_cast<int>(sizeof(std::uint32_t)), seen.w, seen.h,
                         SDL_MapRGBA(surface->format, 0, 0, 0, 255)};
  const std::vector<PixelRect>& written = painter_.paint(out, everything);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  update_.clear();
  for (const PixelRect& w : written) update_.push_back({w.x, w.y, w.w, w.h});
  if (!update_.empty()) {
    SDL_UpdateWindowSurfaceRects(window(), update_.data(), static_cast<int>(update_.size()));
    note_present(again);
  }
}

}  // namespace velota
