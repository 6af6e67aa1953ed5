#include "hosts/common/coloured_picture.h"

#include <algorithm>
#include <cstring>

namespace velota {

ColourLookup argb_lookup(const std::array<Rgb, 256>& palette) {
  ColourLookup lookup;
  std::transform(palette.begin(), palette.end(), lookup.begin(), [](const Rgb& c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | c.b;
  });
  return lookup;
}

void ColouredPicture::convert(const std::uint8_t* indices, int y, int left, int right) {
  const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  for (int x = left; x < right; ++x) {
    colours_[row + static_cast<std::size_t>(x)] =
        lookup_[indices[row + static_cast<std::size_t>(x)]];
  }
}

bool ColouredPicture::take(const Frame& frame, const ColourLookup& lookup) {
  changes_.clear();
  const int width = std::max(0, frame.width), height = std::max(0, frame.height);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint8_t* indices = frame.pixels.data();
  if (frame.pixels.size() < count) {
    // What the frame leaves out shows as colour 0.
    padded_.assign(count, 0);
    std::copy(frame.pixels.begin(), frame.pixels.end(), padded_.begin());
    indices = padded_.data();
  }
  const bool anew = !known_ || width != width_ || height != height_ || lookup != lookup_;
  width_ = width;
  height_ = height;
  lookup_ = lookup;
  known_ = true;
  if (anew) {
    indices_.assign(indices, indices + count);
    colours_.resize(count);
    for (int y = 0; y < height_; ++y) convert(indices, y, 0, width_);
    return true;
  }
  const auto w = static_cast<std::ptrdiff_t>(width_);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* now = indices + y * w;
    std::uint8_t* before = indices_.data() + y * w;
    if (std::memcmp(now, before, static_cast<std::size_t>(w)) == 0) continue;
    const int left = static_cast<int>(std::mismatch(now, now + w, before).first - now);
    int right = width_;
    while (now[right - 1] == before[right - 1]) --right;
    std::memcpy(before + left, now + left, static_cast<std::size_t>(right - left));
    convert(indices, y, left, right);
    PixelRect* run = changes_.empty() ? nullptr : &changes_.back();
    if (run != nullptr && run->y + run->h == y) {
      const int run_right = std::max(run->x + run->w, right);
      run->x = std::min(run->x, left);
      run->w = run_right - run->x;
      ++run->h;
    } else {
      changes_.push_back({left, y, right - left, 1});
    }
  }
  return false;
}

}  // namespace velota
