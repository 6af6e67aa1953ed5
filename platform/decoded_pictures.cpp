#include "platform/decoded_pictures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/image_buffer.h"

namespace velota {

namespace {

// Pictures are at most a screen wide.
constexpr int kMaxRowBytes = 640 / 8;

}  // namespace

DecodedPictures::Decoded& DecodedPictures::slot_for(const std::int16_t* source) {
  for (Decoded& picture : pictures_) {
    if (picture.source == source) return picture;
  }
  if (pictures_.size() < kMaxPictures) return pictures_.emplace_back();
  Decoded& oldest =
      *std::min_element(pictures_.begin(), pictures_.end(),
                        [](const Decoded& a, const Decoded& b) { return a.last_use < b.last_use; });
  oldest.words.clear();
  return oldest;
}

std::span<const std::uint8_t> DecodedPictures::pixels(std::span<const std::int16_t> image, int w,
                                                      int h) {
  const std::size_t words = static_cast<std::size_t>(image_words(w, h));
  Decoded& picture = slot_for(image.data());
  picture.source = image.data();
  picture.last_use = ++uses_;
  // The size words take part in the comparison, so a buffer refilled with a
  // picture of another size never matches.
  const bool same = picture.words.size() == words &&
                    std::memcmp(picture.words.data(), image.data(), words * 2) == 0;
  if (!same) {
    picture.words.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(words));
    decode(image, w, h, picture);
  }
  return picture.pixels;
}

void DecodedPictures::decode(std::span<const std::int16_t> image, int w, int h, Decoded& into) {
  const int row_bytes = plane_row_bytes(w);
  const std::size_t plane_bytes = 4u * row_bytes;
  // Rows are unpacked in groups of 16 plane bytes, which read a little past
  // each row: straight from the buffer where that stays inside it, else from
  // a padded copy.
  const std::uint8_t* in_place = image_bytes_in_place(image);
  const std::size_t buffer_bytes = 2 * image.size();
  const auto reach = static_cast<std::size_t>(unpack_reach(row_bytes));
  std::array<std::uint8_t, 4 * kMaxRowBytes + kUnpackGroupBytes> padded{};
  alignas(16) std::array<std::uint8_t, 8 * kMaxRowBytes> row;
  into.pixels.resize(static_cast<std::size_t>(w) * h);
  std::uint8_t* out = into.pixels.data();
  for (int r = 0; r < h; ++r, out += w) {
    const std::size_t offset = kImageHeaderBytes + r * plane_bytes;
    const std::uint8_t* planes = padded.data();
    if (in_place != nullptr && offset + reach <= buffer_bytes) {
      planes = in_place + offset;
    } else {
      read_image_bytes(image, offset, {padded.data(), plane_bytes});
    }
    unpack_plane_row_wide(planes, row_bytes, row.data());
    std::memcpy(out, row.data(), static_cast<std::size_t>(w));
  }
}

}  // namespace velota
