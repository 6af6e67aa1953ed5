// Draws through an SDL renderer (a graphics card's, or SDL's software one
// where the window's pixels are of a kind the processor scaler cannot
// blend): the picture in a streaming texture updated where it changed,
// enlarged by whole factors with nearest-neighbour into a texture of its
// own, and from there filtered linearly into the 4:3 area of the window.
#pragma once

#include <string>

#include "hosts/common/coloured_picture.h"
#include "hosts/desktop/presenter.h"

namespace velota {

class TexturePresenter : public Presenter {
 public:
  TexturePresenter(SdlPtr<SDL_Window> window, SdlPtr<SDL_Renderer> renderer,
                   const Options& options);

  void show(const Frame& frame) override;
  void redraw() override { draw(true); }
  void reset() override;
  bool paced_by_display() const override { return vsync_; }
  std::string renderer_name() const override;

 private:
  void upload(bool everything);
  bool ensure_source(int width, int height);
  SDL_Texture* scaled_texture(const ScalePlan& plan);
  // Draws the picture into the window; `again`: the one drawn last.
  void draw(bool again);

  SdlPtr<SDL_Renderer> renderer_;
  SdlPtr<SDL_Texture> source_;  // the picture at its own size
  SdlPtr<SDL_Texture> scaled_;  // enlarged by whole factors
  int source_w_ = 0, source_h_ = 0;
  int scaled_w_ = 0, scaled_h_ = 0;
  bool scaled_valid_ = false;
  bool vsync_ = false;
  bool targets_ = false;
  int max_texture_ = 4096;
  ColouredPicture picture_;  // the last frame in ARGB
};

}  // namespace velota
