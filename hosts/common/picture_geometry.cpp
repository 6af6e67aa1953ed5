/*
 * Works out sizes in whole pixels with integer division, rounding down except where an enlargement
 * has to cover the area; plan_scaling builds on monitor_area, and a size of zero or less gives an
 * empty area, factors of 1 or the default window.
 */
#include "hosts/common/picture_geometry.h"

#include <algorithm>

namespace velota {

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 960;
// What a desktop takes for the title bar and the frame of a window.
constexpr int kDecorationHeight = 64;

int ceil_div(int a, int b) { return (a + b - 1) / b; }

}  // namespace

PixelRect monitor_area(int output_width, int output_height) {
  if (output_width <= 0 || output_height <= 0) return {};
  const int w = std::min(output_width, output_height * 4 / 3);
  const int h = w * 3 / 4;
  return {(output_width - w) / 2, (output_height - h) / 2, w, h};
}

ScalePlan plan_scaling(int picture_width, int picture_height, int output_width, int output_height,
                       int max_texture) {
  ScalePlan plan;
  plan.area = monitor_area(output_width, output_height);
  if (picture_width <= 0 || picture_height <= 0 || plan.area.w == 0) return plan;
  const auto factor = [max_texture](int area, int picture) {
    // At least 1, since a 1x1 output has an area of height 0 and clamp needs its upper bound no
    // lower than 1. A 320x200 picture in 1440x1080 gets factors 5 and 6.
    const int wanted = std::max(1, ceil_div(area, picture));
    return std::clamp(max_texture / picture, 1, wanted);
  };
  plan.factor_x = factor(plan.area.w, picture_width);
  plan.factor_y = factor(plan.area.h, picture_height);
  return plan;
}

WindowSize first_window_size(int desktop_width, int desktop_height) {
  if (desktop_width <= 0 || desktop_height <= 0) return {kDefaultWidth, kDefaultHeight};
  const int room_height = desktop_height - kDecorationHeight;
  int w = std::min(kDefaultWidth, desktop_width);
  // A 1024x768 desktop leaves 704 rows, so 938 wide, cut to 936x702.
  w = std::min(w, room_height * 4 / 3);
  w = std::max(w, kSmallestWindow.w) / 4 * 4;  // a whole 4:3 size
  return {w, w * 3 / 4};
}

}  // namespace velota
