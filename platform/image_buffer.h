// ImageBuffer: signed 16-bit words; width field, height, then for every row
// four bit-plane rows (plane 0 first) of ceil(w/8) bytes, leftmost pixel in
// bit 7, bytes packed little-endian into the words. The layout is also the
// data-file format, so it is fixed to the bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velota {

using ImageBuffer = std::vector<std::int16_t>;

// Bytes per plane row of a picture w pixels wide.
constexpr int plane_row_bytes(int width) { return (width + 7) / 8; }
// Words a 640x350-mode picture of w x h pixels takes, size words included.
constexpr int image_words(int width, int height) { return 2 + 2 * height * plane_row_bytes(width); }

// Packs w x h attributes (0..15, rows top to bottom) into the planar layout.
ImageBuffer encode_image(int width, int height, std::span<const std::uint8_t> attributes);
// Unpacks a planar picture to one attribute per pixel; empty if the size
// words are unusable or call for more words than the buffer holds.
std::vector<std::uint8_t> decode_image(std::span<const std::int16_t> image, int& width, int& height);

}  // namespace velota
