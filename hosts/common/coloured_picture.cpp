/*
 * Keeps the monitor's picture in the screen's colours, spending work mainly on what changed.
 * take() asks the follower whether the new picture merely alters flagged rows of the last one; if
 * not, or if the colours changed, everything is converted. Otherwise each flagged row is compared
 * with the stored indices, and the spans that differ are merged into rectangles. The stored
 * indices and colours must stay in step, because later partial updates build on both.
 */
#include "hosts/common/coloured_picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velota {

ColourLookup argb_lookup(std::span<const Rgb> palette) {
  return lookup_of(palette, [](const Rgb& c) {
    // Red 1, green 2, blue 3 packs to 0xFF010203.
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | c.b;
  });
}

ColourLookup rgba_bytes_lookup(std::span<const Rgb> palette) {
  return lookup_of(palette, [](const Rgb& c) {
    const std::array<std::uint8_t, 4> bytes{c.r, c.g, c.b, 255};
    std::uint32_t pixel = 0;
    // Copying bytes rather than shifting keeps red first in memory whatever the machine's byte
    // order.
    std::memcpy(&pixel, bytes.data(), sizeof pixel);
    return pixel;
  });
}

bool PictureFollower::follows(const Picture& picture) const {
  const auto rows = static_cast<std::size_t>(std::max(0, picture.height));
  // Without the test for 0, a picture that follows none would match a follower that knows none.
  // The size checks let take() index rows and flags without further bounds tests.
  return last_ != 0 && picture.follows == last_ && picture.width == width_ &&
         picture.height == height_ && picture.changed_rows.size() == rows &&
         picture.pixels.size() >= rows * static_cast<std::size_t>(std::max(0, picture.width));
}

void PictureFollower::taken(const Picture& picture) {
  const std::size_t count = static_cast<std::size_t>(std::max(0, picture.width)) *
                            static_cast<std::size_t>(std::max(0, picture.height));
  // A picture short of pixels is no ground for the next to follow.
  last_ = picture.pixels.size() >= count ? picture.number : 0;
  width_ = picture.width;
  height_ = picture.height;
}

void ColouredPicture::convert_all(std::span<const std::uint8_t> indices) {
  // What the picture leaves out shows as colour 0.
  const std::size_t given = std::min(indices_.size(), indices.size());
  std::copy_n(indices.begin(), given, indices_.begin());
  std::fill(indices_.begin() + static_cast<std::ptrdiff_t>(given), indices_.end(), 0);
  for (std::size_t i = 0; i < indices_.size(); ++i) colours_[i] = lookup_[indices_[i]];
}

std::pair<int, int> ColouredPicture::convert_row(const std::uint8_t* indices, int y) {
  const auto w = static_cast<std::ptrdiff_t>(width_);
  const std::uint8_t* now = indices + y * w;
  std::uint8_t* before = indices_.data() + y * w;
  // A row drawn the same as it was needs nothing; else only the columns
  // between the first and the last that differ.
  if (std::memcmp(now, before, static_cast<std::size_t>(w)) == 0) return {0, 0};
  // The rows are known to differ, so this search stops inside the row, and so does the one from
  // the right. If columns 2 and 5 differ, the result is [2, 6), with 3 and 4 converted along the
  // way.
  const int left = static_cast<int>(std::mismatch(now, now + w, before).first - now);
  int right = width_;
  while (now[right - 1] == before[right - 1]) --right;
  std::memcpy(before + left, now + left, static_cast<std::size_t>(right - left));
  std::uint32_t* out = colours_.data() + y * w;
  for (int x = left; x < right; ++x) out[x] = lookup_[now[x]];
  return {left, right};
}

void ColouredPicture::note_change(int y, int left, int right) {
  PixelRect* run = changes_.empty() ? nullptr : &changes_.back();
  if (run != nullptr && run->y + run->h == y) {
    // The right edge is worked out before x moves, since w is relative to the old x. Columns [4,
    // 8) joined by [6, 12) on the next row give x 4, w 8, h 2.
    const int run_right = std::max(run->x + run->w, right);
    run->x = std::min(run->x, left);
    run->w = run_right - run->x;
    ++run->h;
  } else {
    changes_.push_back({left, y, right - left, 1});
  }
}

bool ColouredPicture::take(const Picture& picture, const ColourLookup& lookup) {
  changes_.clear();
  // This must come before taken() and the assignment to lookup_, which overwrite what is compared
  // here.
  const bool whole = !follower_.follows(picture) || lookup != lookup_;
  follower_.taken(picture);
  width_ = std::max(0, picture.width);
  height_ = std::max(0, picture.height);
  lookup_ = lookup;
  if (whole) {
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    indices_.resize(count);
    colours_.resize(count);
    convert_all(picture.pixels);
    // The change list is left empty here, so a caller must heed the result rather than read
    // emptiness as no change.
    return true;
  }
  for (int y = 0; y < height_; ++y) {
    if (!picture.changed_rows[static_cast<std::size_t>(y)]) continue;
    const auto [left, right] = convert_row(picture.pixels.data(), y);
    if (left < right) note_change(y, left, right);
  }
  return false;
}

}  // namespace velota
