// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/desktop/first_pixels.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>

namespace velota::bench {
namespace {

using namespace std::chrono_literals;

// Drawing that covers more than this is looked at quickly by rows; smaller
// (a glyph, a cursor) is read whole at once.
constexpr long kSmallArea = 128 * 128;
constexpr int kQuickRows = 32;
// When the quick looks saw only black, all that was drawn is read once the
// drawing pauses this long, or has gone on this long: the stamps are those
// of the drawing, so the wait only keeps the reading off the program's way.
constexpr auto kPause = 100ms;
constexpr auto kLongest = 300ms;

std::vector<Window> top_windows(Display* x) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
    out.assign(children, children + count);
    XFree(children);
  }
  return out;
}

// The process a window says it belongs to (_NET_WM_PID), 0 if it does not say.
pid_t window_pid(Display* x, Window w) {
  const Atom property = XInternAtom(x, "_NET_WM_PID", True);
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(x, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 32 && items == 1)
      pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

bool viewable_and_large(Display* x, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(x, w, &a) != 0 && a.map_state == IsViewable && a.width >= 200 &&
         a.height >= 150;
}

// The shown window of the program: one that says it is the child's, else
// (a program that does not say) one that was not there before it started.
std::optional<Window> program_window(Display* x, const std::set<Window>& before, pid_t child) {
  std::optional<Window> unnamed;
  for (Window w : top_windows(x)) {
    if (before.contains(w) || !viewable_and_large(x, w)) continue;
    const pid_t owner = window_pid(x, w);
    if (owner == child) return w;
    if (owner == 0 && !unnamed) unnamed = w;
  }
  return unnamed;
}

struct Image {
  XImage* image = nullptr;
  explicit Image(XImage* i) : image(i) {}
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    if (image != nullptr) XDestroyImage(image);
  }
};

Image read_area(Display* x, Window w, const XRectangle& r) {
  return Image(XGetImage(x, w, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap));
}

// Not black: any byte of the pixel above the faint values a scaler leaves.
bool lit_at(const XImage& image, int px, int py) {
  const int bytes = image.bits_per_pixel / 8;
  const char* p = image.data + static_cast<std::ptrdiff_t>(py) * image.bytes_per_line + px * bytes;
  return std::any_of(p, p + bytes, [](char b) { return (b & 0xFF) > 0x10; });
}

bool any_lit(const XImage& image) {
  for (int py = 0; py < image.height; ++py) {
    for (int px = 0; px < image.width; ++px) {
      if (lit_at(image, px, py)) return true;
    }
  }
  return false;
}

bool contains(const XRectangle& r, int px, int py) {
  return px >= r.x && py >= r.y && px < r.x + r.width && py < r.y + r.height;
}

}  // namespace

std::vector<char> grab(Display* x, Window w, int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  XImage* image = XGetImage(x, w, left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<char> bytes(
      image->data, image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * height);
  XDestroyImage(image);
  return bytes;
}

FirstPixels::FirstPixels(Display* x) : x_(x) {
  int error_base = 0;
  if (!XDamageQueryExtension(x_, &damage_event_base_, &error_base)) damage_event_base_ = -1;
  const std::vector<Window> windows = top_windows(x_);
  before_.insert(windows.begin(), windows.end());
  // Windows made, shown and gone are told, so the probe need not ask.
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
}

void FirstPixels::find_window(SteadyClock::time_point now) {
  window_ = program_window(x_, before_, child_);
  if (!window_) return;
  damage_ = XDamageCreate(x_, *window_, XDamageReportRawRectangles);
  // Whatever was drawn before the server was told to watch: taken as drawn
  // now, looked at quickly now and wholly if that finds nothing.
  XWindowAttributes a{};
  XGetWindowAttributes(x_, *window_, &a);
  const std::vector<XRectangle> all{
      {0, 0, static_cast<unsigned short>(a.width), static_cast<unsigned short>(a.height)}};
  if (quick_look_lit(all)) {
    drawn_ = now;
  } else {
    unconfirmed_.push_back({now, all});
    last_drawn_ = now;
  }
}

// The areas drawn in the watched window among the events the server sent.
std::vector<XRectangle> FirstPixels::read_events() {
  std::vector<XRectangle> areas;
  while (XPending(x_) > 0) {
    XEvent event{};
    XNextEvent(x_, &event);
    if (event.type == damage_event_base_ + XDamageNotify) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (window_ && damage.drawable == *window_) areas.push_back(damage.area);
    } else if (event.type == DestroyNotify && window_ && event.xdestroywindow.window == *window_) {
      // A window made to try a renderer, say: the next one is the program's.
      window_.reset();
      damage_ = 0;
      unconfirmed_.clear();
    } else if (event.type == UnmapNotify && window_ && event.xunmap.window == *window_) {
      window_.reset();
      XDamageDestroy(x_, damage_);
      damage_ = 0;
      unconfirmed_.clear();
    }
  }
  return areas;
}

// A few rows of each large area, small ones whole: the same cost for any
// size of window.
bool FirstPixels::quick_look_lit(const std::vector<XRectangle>& areas) {
  for (const XRectangle& r : areas) {
    if (r.width == 0 || r.height == 0) continue;
    if (static_cast<long>(r.width) * r.height <= kSmallArea) {
      const Image image = read_area(x_, *window_, r);
      if (image.image != nullptr && any_lit(*image.image)) return true;
      continue;
    }
    const int rows = std::min<int>(kQuickRows, r.height);
    for (int i = 0; i < rows; ++i) {
      const XRectangle row{r.x, static_cast<short>(r.y + (2 * i + 1) * r.height / (2 * rows)),
                           r.width, 1};
      const Image image = read_area(x_, *window_, row);
      if (image.image != nullptr && any_lit(*image.image)) return true;
    }
  }
  return false;
}

// Reads all that was drawn and found black at a quick look. A pixel holds
// what the last drawing over it left, so a lit one dates from the last
// drawing that covered it; the earliest such is the answer.
std::optional<SteadyClock::time_point> FirstPixels::confirm() {
  if (unconfirmed_.empty()) return std::nullopt;
  int left = 0x7FFF, top = 0x7FFF, right = 0, bottom = 0;
  for (const Drawn& d : unconfirmed_) {
    for (const XRectangle& r : d.areas) {
      left = std::min<int>(left, r.x);
      top = std::min<int>(top, r.y);
      right = std::max(right, r.x + r.width);
      bottom = std::max(bottom, r.y + r.height);
    }
  }
  std::optional<SteadyClock::time_point> earliest;
  if (right > left && bottom > top) {
    const XRectangle box{static_cast<short>(left), static_cast<short>(top),
                         static_cast<unsigned short>(right - left),
                         static_cast<unsigned short>(bottom - top)};
    const Image image = read_area(x_, *window_, box);
    for (int py = 0; image.image != nullptr && py < image.image->height; ++py) {
      for (int px = 0; px < image.image->width; ++px) {
        if (!lit_at(*image.image, px, py)) continue;
        for (auto d = unconfirmed_.rbegin(); d != unconfirmed_.rend(); ++d) {
          if (std::none_of(d->areas.begin(), d->areas.end(),
                           [&](const XRectangle& r) { return contains(r, left + px, top + py); })) {
            continue;
          }
          if (!earliest || d->at < *earliest) earliest = d->at;
          break;
        }
      }
    }
  }
  unconfirmed_.clear();
  return earliest;
}

std::optional<SteadyClock::time_point> FirstPixels::wait(pid_t child,
                                                         SteadyClock::time_point deadline) {
  child_ = child;
  drawn_.reset();
  const auto child_alive = [&] { return waitpid(child_, nullptr, WNOHANG) == 0; };
  while (!drawn_ && SteadyClock::now() < deadline && child_alive()) {
    // Until the window is there its list is asked for often (small
    // requests); then only the server's word wakes the probe.
    int timeout_ms = window_ ? 10 : 1;
    if (!unconfirmed_.empty()) timeout_ms = 5;
    pollfd fd{ConnectionNumber(x_), POLLIN, 0};
    if (XPending(x_) == 0) poll(&fd, 1, timeout_ms);
    const SteadyClock::time_point now = SteadyClock::now();
    const std::vector<XRectangle> areas = read_events();
    if (!window_) {
      find_window(now);
      continue;
    }
    if (!areas.empty()) {
      if (quick_look_lit(areas)) {
        const std::optional<SteadyClock::time_point> before = confirm();
        drawn_ = before ? std::min(*before, now) : now;
        break;
      }
      unconfirmed_.push_back({now, areas});
      last_drawn_ = now;
    }
    if (!unconfirmed_.empty() &&
        (now - last_drawn_ >= kPause || now - unconfirmed_.front().at >= kLongest)) {
      drawn_ = confirm();
    }
  }
  // Watching on would cost the server and the program from here on.
  if (damage_ != 0) XDamageDestroy(x_, damage_);
  damage_ = 0;
  XSelectInput(x_, DefaultRootWindow(x_), NoEventMask);
  XSync(x_, True);
  return drawn_;
}

}  // namespace velota::bench
