/*
 * Scales a picture by tables made beforehand: prepare() works out which picture pixels each output
 * column and row takes and with what weight, and scale() and scale_changes() apply them. If each
 * picture column becomes the same whole number of output columns, rows are blended at the
 * picture's width and then repeated. Otherwise widen() stretches picture rows into widened_ and
 * blend_rows() mixes those. widened_ outlives the call, so scale_changes() can redo only the rows
 * that changed. prepare() must come first, and again when the size or the plan changes.
 */
#include "hosts/common/sharp_scaler.h"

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
    // Pixel centres lie at half positions, hence the two halves. For 2 picture pixels, factor 2
    // and 3 output pixels, step is 4/3 and the centres are 0.17, 1.5 and 2.83: the outer two fall
    // inside one picture pixel each, and the middle one blends pixels 0 and 1 with weight 128.
    const double centre = (i + 0.5) * step - 0.5;
    const double left = std::floor(centre);
    const int a = std::clamp(static_cast<int>(left), 0, enlarged - 1);
    const int b = std::clamp(static_cast<int>(left) + 1, 0, enlarged - 1);
    auto weight = static_cast<std::uint32_t>(std::lround((centre - left) * 256.0));
    SharpScaler::Tap tap{a / factor, b / factor, weight};
    // If both enlarged pixels come from the same picture pixel, the weight changes nothing.
    // Setting it to 0 lets later steps copy instead of blend, and lets whole_factor() recognise
    // unblended columns.
    if (tap.a == tap.b || weight == 0) tap = {tap.a, tap.a, 0};
    // Rounding gives 256 when the centre is within 1/512 of the right pixel, which then stands
    // alone.
    if (weight >= 256) tap = {tap.b, tap.b, 0};
    result[static_cast<std::size_t>(i)] = tap;
  }
  return result;
}

// The picture pixel under each output pixel's centre.
std::vector<SharpScaler::Tap> nearest_taps(int picture, int out) {
  std::vector<SharpScaler::Tap> result(static_cast<std::size_t>(std::max(out, 0)));
  for (int i = 0; i < out; ++i) {
    // This is (i + 0.5) * picture / out in whole numbers, with the product taken in 64 bits.
    // Picture width 3 onto 5 output pixels gives 0, 0, 1, 2, 2.
    const auto at = static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * picture / (2 * out));
    const int a = std::clamp(at, 0, picture - 1);
    result[static_cast<std::size_t>(i)] = {a, a, 0};
  }
  return result;
}

// Red and blue share one multiplication: they sit 16 bits apart and the weights add up to 256, so
// neither result carries into the other. `f` must not exceed 256, or `g` wraps round. The fraction
// is dropped: 0 and 255 at f = 128 give 32640 >> 8 = 127.
std::uint32_t blend(std::uint32_t x, std::uint32_t y, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t red_blue = (((x & 0xFF00FFu) * g + (y & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const std::uint32_t green = (((x & 0x00FF00u) * g + (y & 0x00FF00u) * f) >> 8) & 0x00FF00u;
  return 0xFF000000u | red_blue | green;
}

// blend() along a row, `f` the same for every pixel: each byte worked on
// its own in 16 bits, (x * (256 - f) + y * f) >> 8, which is what blend()
// gives each colour, so that the compiler blends many bytes at once (it
// does not with blend()'s 32-bit products); then the alpha byte, as
// blend() sets it.
void blend_span(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
                std::uint32_t f) {
  const auto* x = reinterpret_cast<const std::uint8_t*>(a);
  const auto* y = reinterpret_cast<const std::uint8_t*>(b);
  auto* o = reinterpret_cast<std::uint8_t*>(out);
  const auto g = static_cast<std::uint16_t>(256 - f), h = static_cast<std::uint16_t>(f);
  const int bytes = 4 * count;
  for (int i = 0; i < bytes; ++i) {
    // The sum is at most 255 * 256 = 65280, so cutting it to 16 bits loses nothing.
    o[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(x[i] * g + y[i] * h) >> 8);
  }
  for (int i = 0; i < count; ++i) out[i] |= 0xFF000000u;
}

// The output pixels [first, last) whose taps reach into picture pixels [from, to).
void reach(const std::vector<SharpScaler::Tap>& taps, int from, int to, int& first, int& last) {
  const auto touches = [&](const SharpScaler::Tap& t) {
    return std::max(t.a, t.b) >= from && std::min(t.a, t.b) < to;
  };
  // Taps never step backwards along an axis, so those that touch form one run, found from both
  // ends. If none touches, first and last both become taps.size(), an empty range.
  const auto begin = std::find_if(taps.begin(), taps.end(), touches);
  const auto end = std::find_if(taps.rbegin(), taps.rend(), touches).base();
  first = static_cast<int>(begin - taps.begin());
  last = std::max(first, static_cast<int>(end - taps.begin()));
}

// Whether every picture column is `factor` output columns, unblended.
int whole_factor(const std::vector<SharpScaler::Tap>& taps, int picture) {
  if (picture <= 0 || taps.size() % static_cast<std::size_t>(picture) != 0) return 0;
  const int factor = static_cast<int>(taps.size()) / picture;
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const SharpScaler::Tap& t = taps[i];
    // At factor 3, output column 7 must take picture column 2 with no weight; a single column that
    // does not match rules out repeating.
    if (t.f != 0 || t.a != static_cast<int>(i) / factor) return 0;
  }
  return factor;
}

}  // namespace

void SharpScaler::prepare(int picture_width, int picture_height, const ScalePlan& plan,
                          bool nearest) {
  picture_width_ = picture_width;
  picture_height_ = picture_height;
  columns_ = nearest ? nearest_taps(picture_width, plan.area.w)
                     : taps(picture_width, plan.factor_x, plan.area.w);
  rows_ = nearest ? nearest_taps(picture_height, plan.area.h)
                  : taps(picture_height, plan.factor_y, plan.area.h);
  whole_columns_ = whole_factor(columns_, picture_width);
  if (whole_columns_ > 0) {
    widened_.clear();
    row_.assign(static_cast<std::size_t>(picture_width), 0);
  } else {
    widened_.assign(static_cast<std::size_t>(picture_height) * columns_.size(), 0);
    row_.clear();
  }
  // The new tables no longer match the earlier output or widened_, so the next scale_changes() has
  // to scale everything.
  scaled_ = false;
}

bool SharpScaler::fits(std::span<const std::uint32_t> picture) const {
  return !columns_.empty() && !rows_.empty() &&
         picture.size() >=
             static_cast<std::size_t>(picture_width_) * static_cast<std::size_t>(picture_height_);
}

void SharpScaler::widen(std::span<const std::uint32_t> picture, int y, int x0, int x1) {
  const std::uint32_t* in = picture.data() + static_cast<std::size_t>(y) * picture_width_;
  std::uint32_t* row = widened_.data() + static_cast<std::size_t>(y) * columns_.size();
  for (int x = x0; x < x1; ++x) {
    const Tap& t = columns_[static_cast<std::size_t>(x)];
    row[x] = t.f == 0 ? in[t.a] : blend(in[t.a], in[t.b], t.f);
  }
}

// Reads only widened_, so the rows named by these taps must already be widened over columns [x0,
// x1).
void SharpScaler::blend_rows(std::uint32_t* out, int pitch, int y0, int y1, int x0, int x1) const {
  const std::size_t width = columns_.size();
  for (int y = y0; y < y1; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t* a = widened_.data() + static_cast<std::size_t>(t.a) * width;
    if (t.f == 0) {
      std::memcpy(dst + x0, a + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = widened_.data() + static_cast<std::size_t>(t.b) * width;
    blend_span(a + x0, b + x0, dst + x0, x1 - x0, t.f);
  }
}

void SharpScaler::blend_and_repeat(std::span<const std::uint32_t> picture, std::uint32_t* out,
                                   int pitch, int y0, int y1, int p0, int p1) {
  const auto width = static_cast<std::size_t>(picture_width_);
  const int factor = whole_columns_;
  for (int y = y0; y < y1; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* a = picture.data() + static_cast<std::size_t>(t.a) * width;
    // Both the picture row and row_ are indexed by picture column, so the loops below can read
    // either one through `from`.
    const std::uint32_t* from = a;
    if (t.f != 0) {
      blend_span(a + p0, picture.data() + static_cast<std::size_t>(t.b) * width + p0,
                 row_.data() + p0, p1 - p0, t.f);
      from = row_.data();
    }
    std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (factor == 2) {
      for (int x = p0; x < p1; ++x) dst[2 * x] = dst[2 * x + 1] = from[x];
    } else {
      // At factor 3, picture column 4 fills output columns 12 to 14.
      for (int x = p0; x < p1; ++x) std::fill_n(dst + x * factor, factor, from[x]);
    }
  }
}

void SharpScaler::scale(std::span<const std::uint32_t> picture, std::uint32_t* out, int pitch) {
  if (!fits(picture)) return;
  if (whole_columns_ > 0) {
    blend_and_repeat(picture, out, pitch, 0, height(), 0, picture_width_);
    scaled_ = true;
    return;
  }
  for (int y = 0; y < picture_height_; ++y) widen(picture, y, 0, width());
  blend_rows(out, pitch, 0, height(), 0, width());
  scaled_ = true;
}

void SharpScaler::scale_changes(std::span<const std::uint32_t> picture,
                                std::span<const PixelRect> changes, std::uint32_t* out, int pitch,
                                std::vector<PixelRect>& written) {
  written.clear();
  if (!fits(picture)) return;
  if (!scaled_) {
    scale(picture, out, pitch);
    written.push_back({0, 0, width(), height()});
    return;
  }
  for (const PixelRect& change : changes) {
    // A rectangle may hang over the edge. Limiting bottom from below by top keeps the height from
    // going negative.
    const int top = std::clamp(change.y, 0, picture_height_);
    const int bottom = std::clamp(change.y + change.h, top, picture_height_);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Output pixels that blend a changed pixel with an unchanged neighbour must be redone too, so
    // the range can be wider than the change alone suggests.
    reach(columns_, change.x, change.x + change.w, x0, x1);
    reach(rows_, top, bottom, y0, y1);
    // A rectangle wholly outside the picture reaches no output and adds nothing to `written`.
    if (x0 == x1 || y0 == y1) continue;
    if (whole_columns_ > 0) {
      // Columns do not blend here, so the picture columns of the change are enough; x0 and x1
      // served only for the test above.
      const int p0 = std::clamp(change.x, 0, picture_width_);
      const int p1 = std::clamp(change.x + change.w, p0, picture_width_);
      blend_and_repeat(picture, out, pitch, y0, y1, p0, p1);
      written.push_back({p0 * whole_columns_, y0, (p1 - p0) * whole_columns_, y1 - y0});
      continue;
    }
    // The rows around the change keep their widened pixels from before.
    for (int y = top; y < bottom; ++y) widen(picture, y, x0, x1);
    blend_rows(out, pitch, y0, y1, x0, x1);
    written.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

}  // namespace velota
