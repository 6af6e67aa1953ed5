// The picture scaled to its area on the processor, for renderers that draw
// on the processor anyway (no graphics card): the same result as enlarging
// by whole factors with nearest-neighbour and then filtering linearly to
// the area, in one pass, where every output pixel blends at most two
// neighbouring picture pixels on each axis. Or nearest-neighbour all the
// way, for a sharp picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hosts/common/picture_geometry.h"

namespace velota {

class SharpScaler {
 public:
  // For pictures of this size into plan.area, enlarged first by the plan's
  // factors, or by nearest-neighbour only.
  void prepare(int picture_width, int picture_height, const ScalePlan& plan, bool nearest = false);
  // Scales an ARGB picture into rows of plan.area.w pixels, `pitch` pixels apart.
  void scale(std::span<const std::uint32_t> picture, std::uint32_t* out, int pitch);
  // Scales again only what depends on the changed rectangles of the picture,
  // into the `out` of the last scale() since prepare(); without one, scales
  // everything. The rectangles of `out` written go to `written`.
  void scale_changes(std::span<const std::uint32_t> picture, std::span<const PixelRect> changes,
                     std::uint32_t* out, int pitch, std::vector<PixelRect>& written);

  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

  // One output pixel on one axis: picture pixels a and b, b weighing f / 256.
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t f = 0;
  };
  const std::vector<Tap>& rows() const { return rows_; }

 private:
  bool fits(std::span<const std::uint32_t> picture) const;
  void widen(std::span<const std::uint32_t> picture, int y, int x0, int x1);
  void blend_rows(std::uint32_t* out, int pitch, int y0, int y1, int x0, int x1) const;
  // With whole columns: output rows [y0, y1) from picture columns [p0, p1).
  void blend_and_repeat(std::span<const std::uint32_t> picture, std::uint32_t* out, int pitch,
                        int y0, int y1, int p0, int p1);

  int picture_width_ = 0, picture_height_ = 0;
  std::vector<Tap> columns_, rows_;
  // Each picture column this many output columns wide, nothing blended
  // across: then rows are blended at the picture's width and repeated, and
  // no widened rows are kept. 0: columns blend.
  int whole_columns_ = 0;
  std::vector<std::uint32_t> widened_;  // picture rows at the area's width
  std::vector<std::uint32_t> row_;      // one row blended at the picture's width
  bool scaled_ = false;  // scale() ran since prepare(): its output (and widened_) hold it
};

}  // namespace velota
