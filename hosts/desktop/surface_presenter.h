// Draws without a renderer, for a machine without a graphics card (or a
// virtual display): the picture is scaled on the processor straight into
// the window's own pixels, only where it changed, and only that part goes
// to the screen.
#pragma once

#include <string>
#include <vector>

#include "hosts/desktop/presenter.h"
#include "hosts/desktop/window_painter.h"

namespace velota {

class SurfacePresenter : public Presenter {
 public:
  // Whether the scaler's blends work on the pixels of this window's surface.
  static bool can_draw_on(SDL_Window* window);

  SurfacePresenter(SdlPtr<SDL_Window> window, const Options& options);

  void show(const Frame& frame) override;
  void prepare() override;
  void redraw() override { draw(true, true); }
  void reset() override { draw(true, true); }
  bool paced_by_display() const override { return false; }
  std::string renderer_name() const override { return "window surface, scaled on the processor"; }

 private:
  // Paints the window's surface: all of it, or what changed; `again`: the
  // picture painted last.
  void draw(bool everything, bool again);

  WindowPainter painter_;
  SDL_Surface* surface_ = nullptr;  // the one painted last
  std::vector<SDL_Rect> update_;
};

}  // namespace velota
