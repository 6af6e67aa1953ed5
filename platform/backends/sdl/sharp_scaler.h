// The picture scaled to its area on the processor, for renderers that draw
// on the processor anyway (no graphics card): the same result as enlarging
// by whole factors with nearest-neighbour and then filtering linearly to
// the area, in one pass, where every output pixel blends at most two
// neighbouring picture pixels on each axis.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/backends/sdl/picture_geometry.h"

namespace velota {

class SharpScaler {
 public:
  // For pictures of this size into plan.area, enlarged first by the plan's factors.
  void prepare(int picture_width, int picture_height, const ScalePlan& plan);
  // Scales an ARGB picture into rows of plan.area.w pixels, `pitch` pixels apart.
  void scale(std::span<const std::uint32_t> picture, std::uint32_t* out, int pitch);

  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

  // One output pixel on one axis: picture pixels a and b, b weighing f / 256.
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t f = 0;
  };
  const std::vector<Tap>& rows() const { return rows_; }

 private:
  int picture_width_ = 0, picture_height_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> widened_;  // picture rows at the area's width
};

}  // namespace velota
