// Where the picture goes in the window and how it gets there. Both modes
// filled a 4:3 monitor, so the picture is shown in the largest 4:3 rectangle
// that fits, centred, black around it. It is first enlarged by whole factors
// with nearest-neighbour sampling, to at least the size of that rectangle,
// and then brought to the exact size with linear filtering: every picture
// row ends up equally tall on the screen, with at most a soft edge.
#pragma once

namespace velota {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle centred in an output of this size.
PixelRect monitor_area(int output_width, int output_height);

struct ScalePlan {
  PixelRect area;    // where the picture lands in the output
  int factor_x = 1;  // whole enlargement of the nearest-neighbour step
  int factor_y = 1;
  friend bool operator==(const ScalePlan&, const ScalePlan&) = default;
};

// The smallest whole factors that reach the area on each axis, kept within
// a texture of max_texture pixels a side.
ScalePlan plan_scaling(int picture_width, int picture_height, int output_width, int output_height,
                       int max_texture);

// The window's first size: 1280x960, or the largest 4:3 size that fits a
// smaller desktop.
struct WindowSize {
  int w = 0, h = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize first_window_size(int desktop_width, int desktop_height);

// The smallest window the picture is shown in (a quarter of the 640x480 a
// monitor showed), also the least a player may ask for.
inline constexpr WindowSize kSmallestWindow{320, 240};

}  // namespace velota
