// ImageBuffer: signed 16-bit words; width field, height, then for every row
// four bit-plane rows (plane 0 first) of ceil(w/8) bytes, leftmost pixel in
// bit 7, bytes packed little-endian into the words. The layout is also the
// data-file format, so it is fixed to the bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velota {

using ImageBuffer = std::vector<std::int16_t>;

// Bytes per plane row of a picture w pixels wide.
constexpr int plane_row_bytes(int width) { return (width + 7) / 8; }
// Words a 640x350-mode picture of w x h pixels takes, size words included.
constexpr int image_words(int width, int height) { return 2 + 2 * height * plane_row_bytes(width); }
// Byte offset of the first pixel byte, after the two size words.
inline constexpr std::size_t kImageHeaderBytes = 4;

// Packs w x h attributes (0..15, rows top to bottom) into the planar layout.
ImageBuffer encode_image(int width, int height, std::span<const std::uint8_t> attributes);
// Unpacks a planar picture to one attribute per pixel; empty if the size
// words are unusable or call for more words than the buffer holds.
std::vector<std::uint8_t> decode_image(std::span<const std::int16_t> image, int& width,
                                       int& height);

// The buffer seen as bytes, low byte of each word first: copies out.size()
// bytes starting at byte `offset` (counted from the width field). The caller
// keeps the range inside the buffer.
void read_image_bytes(std::span<const std::int16_t> image, std::size_t offset,
                      std::span<std::uint8_t> out);
// The buffer's bytes in place when the host's byte order is that of the
// layout (little-endian), else null: callers then copy with read_image_bytes.
const std::uint8_t* image_bytes_in_place(std::span<const std::int16_t> image);
void write_image_bytes(std::span<std::int16_t> image, std::size_t offset,
                       std::span<const std::uint8_t> bytes);

// One picture row: the four plane rows of `row_bytes` bytes each (plane 0
// first) become 8 * row_bytes attributes, one per byte, padding included.
void unpack_plane_row(const std::uint8_t* planes, int row_bytes, std::uint8_t* attributes);
// The same in whole groups of 16 plane bytes: may read up to 15 bytes past
// the last plane row and writes 128 * ceil(row_bytes / 16) attributes; the
// caller guarantees both are in bounds. What lies past the row decodes to
// attributes nobody draws.
inline constexpr int kUnpackGroupBytes = 16;
constexpr int unpack_reach(int row_bytes) {
  return 3 * row_bytes +
         (row_bytes + kUnpackGroupBytes - 1) / kUnpackGroupBytes * kUnpackGroupBytes;
}
void unpack_plane_row_wide(const std::uint8_t* planes, int row_bytes, std::uint8_t* attributes);
// The reverse for `width` attributes; the padding bits come out 0. Writes
// 4 * plane_row_bytes(width) bytes.
void pack_plane_row(const std::uint8_t* attributes, int width, std::uint8_t* planes);

}  // namespace velota
