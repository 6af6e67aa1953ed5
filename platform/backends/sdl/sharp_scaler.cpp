/*
 * Enlarges a picture on the processor with the result of nearest-neighbour scaling by whole
 * factors followed by linear filtering, without building the enlarged picture. prepare works out,
 * for each output column and row, which picture pixels to mix and how much; scale then applies the
 * columns and after them the rows. prepare must run again when the picture's size or the plan
 * changes.
 */
#include "platform/backends/sdl/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velota {

namespace {

// Where linear filtering of a picture enlarged `factor` times samples for
// each of `out` pixels: the two enlarged pixels around the output pixel's
// centre, as the picture pixels they came from.
std::vector<SharpScaler::Tap> taps(int picture, int factor, int out) {
  std::vector<SharpScaler::Tap> result(static_cast<std::size_t>(std::max(out, 0)));
  const int enlarged = picture * factor;
  const double step = static_cast<double>(enlarged) / out;
  for (int i = 0; i < out; ++i) {
    // Pixel centres lie at halves. For 320 pixels, factor 3 and 800 out, the step is 1.2; output
    // pixel 2 has its centre at 2.5, between enlarged pixels 2 and 3, which gives picture pixels 0
    // and 1 with weight 128.
    const double centre = (i + 0.5) * step - 0.5;
    const double left = std::floor(centre);
    const int a = std::clamp(static_cast<int>(left), 0, enlarged - 1);
    const int b = std::clamp(static_cast<int>(left) + 1, 0, enlarged - 1);
    auto weight = static_cast<std::uint32_t>(std::lround((centre - left) * 256.0));
    SharpScaler::Tap tap{a / factor, b / factor, weight};
    // Inside one enlarged pixel both sides are the same, so a weight of 0 lets scale copy instead
    // of blend.
    if (tap.a == tap.b || weight == 0) tap = {tap.a, tap.a, 0};
    if (weight >= 256) tap = {tap.b, tap.b, 0};
    result[static_cast<std::size_t>(i)] = tap;
  }
  return result;
}

std::uint32_t blend(std::uint32_t x, std::uint32_t y, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  // Red and blue share one multiplication: the weights add up to 256, so neither spills into the
  // other and the sum fits 32 bits.
  const std::uint32_t red_blue = (((x & 0xFF00FFu) * g + (y & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const std::uint32_t green = (((x & 0x00FF00u) * g + (y & 0x00FF00u) * f) >> 8) & 0x00FF00u;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

void SharpScaler::prepare(int picture_width, int picture_height, const ScalePlan& plan) {
  picture_width_ = picture_width;
  picture_height_ = picture_height;
  columns_ = taps(picture_width, plan.factor_x, plan.area.w);
  rows_ = taps(picture_height, plan.factor_y, plan.area.h);
  widened_.assign(static_cast<std::size_t>(picture_height) * columns_.size(), 0);
}

// The pitch counts pixels, not bytes, and out must point at the area's top left corner, as the
// plan's offsets are not applied here.
void SharpScaler::scale(std::span<const std::uint32_t> picture, std::uint32_t* out, int pitch) {
  const std::size_t width = columns_.size();
  if (width == 0 || picture.size() < static_cast<std::size_t>(picture_width_) *
                                         static_cast<std::size_t>(picture_height_)) {
    return;
  }
  // Each picture row is widened once, however many output rows use it below.
  for (int y = 0; y < picture_height_; ++y) {
    const std::uint32_t* in = picture.data() + static_cast<std::size_t>(y) * picture_width_;
    std::uint32_t* row = widened_.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      const Tap& t = columns_[x];
      row[x] = t.f == 0 ? in[t.a] : blend(in[t.a], in[t.b], t.f);
    }
  }
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap& t = rows_[y];
    std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t* a = widened_.data() + static_cast<std::size_t>(t.a) * width;
    if (t.f == 0) {
      std::memcpy(dst, a, width * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = widened_.data() + static_cast<std::size_t>(t.b) * width;
    for (std::size_t x = 0; x < width; ++x) dst[x] = blend(a[x], b[x], t.f);
  }
}

}  // namespace velota
