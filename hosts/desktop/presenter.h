// The window and what is drawn in it, on the thread that owns SDL's video.
// One way of drawing is chosen once, when the window opens: with a graphics
// card, a texture presenter (texture_presenter.h) scales on the card; without
// one, a surface presenter (surface_presenter.h) scales on the processor
// straight into the window's own pixels (on Wayland, which gives a window
// none, into a surface SDL keeps a renderer behind). Either turns a frame into colours
// when it arrives, only where it differs from the last one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/frame.h"
#include "hosts/common/picture_geometry.h"
#include "hosts/desktop/window_area.h"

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

  // Opens the window and chooses how to draw in it; null, with the reason in
  // *error if given, when there is no display to open it on. SDL's video
  // must be initialised.
  static std::unique_ptr<Presenter> open(const Options& options, std::string* error = nullptr);

  virtual ~Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Takes a new frame and draws it.
  virtual void show(const Frame& frame) = 0;
  // Readies what drawing needs, while the game makes its first picture.
  virtual void prepare() {}
  // Draws the last frame again (the window was resized, exposed, ...).
  virtual void redraw() = 0;
  // What the picture was drawn with is lost (the renderer's textures): make
  // it anew and draw.
  virtual void reset() = 0;
  // Whether presenting waits for the display's refresh.
  virtual bool paced_by_display() const = 0;
  virtual std::string renderer_name() const = 0;

  // The window opens hidden and shows itself with its first picture, so
  // that it is never shown empty and its pixels are written once, not
  // first in black; reveal() shows it, once.
  void reveal();
  bool revealed() const { return revealed_; }
  void toggle_fullscreen();
  // Any event of the window's (WindowSystemSize::notice).
  void notice(const SDL_Event& event) { window_size_.notice(event); }
  void set_cursor_hidden(bool hidden);
  std::uint32_t window_id() const;
  SDL_Window* window() const { return window_.get(); }
  int refresh_hz() const;
  // How many times pixels went to the screen, and how many of those drew
  // the last picture again rather than a new one.
  std::uint64_t presents() const { return presents_; }
  std::uint64_t presents_again() const { return presents_again_; }

 protected:
  Presenter(SdlPtr<SDL_Window> window, const Options& options)
      : options_(options), window_(std::move(window)), window_size_(window_.get()) {}
  const Options& options() const { return options_; }
  // The part of an output of this many pixels that the window shows.
  VisibleSize visible_output(int output_width, int output_height) {
    return window_size_.visible_output(output_width, output_height);
  }
  void note_present(bool again) {
    ++presents_;
    if (again) ++presents_again_;
  }

 private:
  Options options_;
  SdlPtr<SDL_Window> window_;
  WindowSystemSize window_size_;
  bool revealed_ = false;
  std::uint64_t presents_ = 0, presents_again_ = 0;
};

}  // namespace velota
