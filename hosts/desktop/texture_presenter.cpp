/*
 * Carries each frame from picture_, its copy in ordinary memory, to source_, then through scaled_
 * or directly to the window. show() uploads what changed and draws; redraw() draws the textures
 * again without uploading. Each upload marks scaled_ stale, and the next draw that uses it
 * enlarges the picture anew. All three stages must agree on size, so a texture whose size no
 * longer fits is replaced before use.
 */
#include "hosts/desktop/texture_presenter.h"

#include <algorithm>
#include <utility>

#include "hosts/desktop/window_area.h"

namespace velota {

TexturePresenter::TexturePresenter(SdlPtr<SDL_Window> window, SdlPtr<SDL_Renderer> renderer,
                                   const Options& options)
    : Presenter(std::move(window), options), renderer_(std::move(renderer)) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    // A maximum of zero means the renderer states no limit, so the default stays. The smaller side
    // is taken because one limit serves both directions.
    if (info.max_texture_width > 0 && info.max_texture_height > 0) {
      max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    }
  }
  // With no source_ yet, this only clears the window to black and presents it.
  draw(true);
}

std::string TexturePresenter::renderer_name() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) != 0) return "unknown";
  return info.name;
}

void TexturePresenter::show(const Frame& frame) {
  const bool everything = picture_.take(frame.picture(), argb_lookup(frame.palette));
  upload(everything);
  draw(false);
}

// Both textures are dropped and source_ is filled again from picture_, so no new frame is needed.
void TexturePresenter::reset() {
  source_.reset();
  scaled_.reset();
  source_w_ = source_h_ = scaled_w_ = scaled_h_ = 0;
  upload(true);
  draw(true);
}

bool TexturePresenter::ensure_source(int width, int height) {
  if (source_ && source_w_ == width && source_h_ == height) return true;
  source_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, width, height));
  // The old sizes stay, but the null source_ makes the next call try again.
  if (!source_) return false;
  SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
  source_w_ = width;
  source_h_ = height;
  return true;
}

void TexturePresenter::upload(bool everything) {
  scaled_valid_ = false;
  const int width = picture_.width(), height = picture_.height();
  if (width <= 0 || height <= 0) return;
  // Decided before ensure_source() updates the sizes: a new texture holds no earlier picture, so
  // the changed parts alone would not fill it.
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
    // The pitch stays that of the whole picture, since the rows are read in place. In a picture
    // 320 wide, a change at x 8, y 2 starts at pixel 2 * 320 + 8 = 648, with a pitch of 1280
    // bytes.
    SDL_UpdateTexture(source_.get(), &rect, colours + change.y * width + change.x, pitch);
  }
}

SDL_Texture* TexturePresenter::scaled_texture(const ScalePlan& plan) {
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
    // draw() may have left source_ on linear filtering, which would blur the whole-factor
    // enlargement.
    SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_.get(), scaled_.get());
    SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr);
    // Back to the window, or draw()'s next copy would go into scaled_ itself.
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    scaled_valid_ = true;
  }
  return scaled_.get();
}

void TexturePresenter::draw(bool again) {
  SDL_Renderer* r = renderer_.get();
  SDL_SetRenderTarget(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r, &out_w, &out_h);
  const VisibleSize seen = visible_output(out_w, out_h);
  out_w = seen.w;
  out_h = seen.h;
  if (picture_.width() > 0 && picture_.height() > 0 && source_) {
    const ScalePlan plan =
        plan_scaling(picture_.width(), picture_.height(), out_w, out_h, max_texture_);
    const SDL_Rect area{plan.area.x, plan.area.y, plan.area.w, plan.area.h};
    const bool sharp = options().sharp;
    // Null also when the texture could not be made; the source is then stretched to the area in
    // one step.
    SDL_Texture* scaled = (sharp || !targets_) ? nullptr : scaled_texture(plan);
    if (scaled) {
      SDL_RenderCopy(r, scaled, nullptr, &area);
    } else {
      SDL_SetTextureScaleMode(source_.get(), sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      SDL_RenderCopy(r, source_.get(), nullptr, &area);
    }
  }
  SDL_RenderPresent(r);
  note_present(again);
}

}  // namespace velota
