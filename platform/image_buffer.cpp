/*
 * Converts pictures between the planar words of an ImageBuffer and one attribute byte per pixel.
 * Encoding packs each pixel row into a four-plane scratch row and copies that into the words;
 * decoding copies a scratch row out, unpacks it and drops the padding. Unpacking takes 16 plane
 * bytes at a time with SSE2 and otherwise one at a time through a lookup table, with the same
 * attributes as result. The byte copies hide the host's byte order, so the row routines see plain
 * plane bytes.
 */
#include "platform/image_buffer.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velota {

namespace {

// For every plane byte, the eight pixels it covers as eight bytes of 0 or 1,
// leftmost pixel (bit 7) at the lowest address. Each pixel's byte goes where
// the host's byte order keeps that address, so the table is right on both.
constexpr std::array<std::uint64_t, 256> make_spread_table() {
  // Value 0xC1, for example, becomes the bytes 1, 1, 0, 0, 0, 0, 0, 1 in memory order.
  std::array<std::uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    std::uint64_t word = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      const int lane = std::endian::native == std::endian::little ? pixel : 7 - pixel;
      word |= static_cast<std::uint64_t>((value >> (7 - pixel)) & 1) << (8 * lane);
    }
    table[value] = word;
  }
  return table;
}

constexpr std::array<std::uint64_t, 256> kSpread = make_spread_table();

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace

const std::uint8_t* image_bytes_in_place(std::span<const std::int16_t> image) {
  if constexpr (kLittleEndian) {
    // The pointer looks into the caller's own words, so it is good only while that buffer lives
    // and is not reallocated.
    return reinterpret_cast<const unsigned char*>(image.data());
  } else {
    return nullptr;
  }
}

void read_image_bytes(std::span<const std::int16_t> image, std::size_t offset,
                      std::span<std::uint8_t> out) {
  if constexpr (kLittleEndian) {
    std::memcpy(out.data(), reinterpret_cast<const unsigned char*>(image.data()) + offset,
                out.size());
  } else {
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Byte n sits in word n / 2, the even one in the low half: byte 5 is the high half of word
      // 2.
      const std::size_t n = offset + i;
      const auto word = static_cast<std::uint16_t>(image[n / 2]);
      out[i] = static_cast<std::uint8_t>(n % 2 == 0 ? word & 0xFF : word >> 8);
    }
  }
}

void write_image_bytes(std::span<std::int16_t> image, std::size_t offset,
                       std::span<const std::uint8_t> bytes) {
  if constexpr (kLittleEndian) {
    std::memcpy(reinterpret_cast<unsigned char*>(image.data()) + offset, bytes.data(),
                bytes.size());
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::size_t n = offset + i;
      auto word = static_cast<std::uint16_t>(image[n / 2]);
      // Only one half of the word is replaced, so a range that starts or ends in mid-word keeps
      // the neighbouring byte.
      word = n % 2 == 0 ? static_cast<std::uint16_t>((word & 0xFF00) | bytes[i])
                        : static_cast<std::uint16_t>((word & 0x00FF) | (bytes[i] << 8));
      image[n / 2] = static_cast<std::int16_t>(word);
    }
  }
}

#if defined(__SSE2__)
namespace {

// Sixteen plane bytes of each plane (128 pixels) at once: for each bit
// position, gather the four planes' bits into one attribute per column, then
// interleave the eight bit positions so every column's pixels come out in order.
void unpack_sixteen_columns(const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2,
                            const std::uint8_t* p3, std::uint8_t* attributes) {
  // Plain arrays: std::array drops the vector type's attributes.
  const __m128i planes[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3))};
  __m128i pixel[8];  // pixel[i]: attribute of pixel i of each column
  for (int i = 0; i < 8; ++i) {
    const __m128i bit = _mm_set1_epi8(static_cast<char>(0x80 >> i));
    __m128i attribute = _mm_setzero_si128();
    for (int p = 0; p < 4; ++p) {
      // The comparison gives 0xFF in each column whose bit is set, and the mask cuts that down to
      // the plane's weight; bits set in planes 0 and 2 add up to attribute 5.
      const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(planes[p], bit), bit);
      attribute =
          _mm_or_si128(attribute, _mm_and_si128(set, _mm_set1_epi8(static_cast<char>(1 << p))));
    }
    pixel[i] = attribute;
  }
  // Pairs of pixels, then fours, then all eight, per column.
  __m128i pairs[8];  // [2q]: pixels 2q, 2q+1 of columns 0..7; [2q+1]: columns 8..15
  for (int q = 0; q < 4; ++q) {
    pairs[2 * q] = _mm_unpacklo_epi8(pixel[2 * q], pixel[2 * q + 1]);
    pairs[2 * q + 1] = _mm_unpackhi_epi8(pixel[2 * q], pixel[2 * q + 1]);
  }
  auto* out = reinterpret_cast<__m128i*>(attributes);
  for (int half = 0; half < 2; ++half) {  // columns 0..7, then 8..15
    // For half 0, low03 holds pixels 0..3 of columns 0..3 and high03 those of columns 4..7; low47
    // and high47 hold pixels 4..7 likewise. Joining them by 32-bit units puts two finished
    // columns, 16 attributes, into each store.
    const __m128i low03 = _mm_unpacklo_epi16(pairs[half], pairs[2 + half]);
    const __m128i high03 = _mm_unpackhi_epi16(pairs[half], pairs[2 + half]);
    const __m128i low47 = _mm_unpacklo_epi16(pairs[4 + half], pairs[6 + half]);
    const __m128i high47 = _mm_unpackhi_epi16(pairs[4 + half], pairs[6 + half]);
    _mm_storeu_si128(out + 4 * half + 0, _mm_unpacklo_epi32(low03, low47));
    _mm_storeu_si128(out + 4 * half + 1, _mm_unpackhi_epi32(low03, low47));
    _mm_storeu_si128(out + 4 * half + 2, _mm_unpacklo_epi32(high03, high47));
    _mm_storeu_si128(out + 4 * half + 3, _mm_unpackhi_epi32(high03, high47));
  }
}

}  // namespace
#endif

void unpack_plane_row(const std::uint8_t* planes, int row_bytes, std::uint8_t* attributes) {
  const std::uint8_t* p0 = planes;
  const std::uint8_t* p1 = p0 + row_bytes;
  const std::uint8_t* p2 = p1 + row_bytes;
  const std::uint8_t* p3 = p2 + row_bytes;
  int j = 0;
#if defined(__SSE2__)
  // Only whole groups go this way, so no load runs past a plane row; with 20 bytes per row, one
  // group is done here and the last 4 columns fall to the table loop.
  for (; j + 16 <= row_bytes; j += 16) {
    unpack_sixteen_columns(p0 + j, p1 + j, p2 + j, p3 + j, attributes + 8 * j);
  }
#endif
  for (; j < row_bytes; ++j) {
    // Each lane holds 0 or 1, so shifting by up to 3 never crosses a lane.
    const std::uint64_t eight =
        kSpread[p0[j]] | kSpread[p1[j]] << 1 | kSpread[p2[j]] << 2 | kSpread[p3[j]] << 3;
    std::memcpy(attributes + 8 * j, &eight, 8);
  }
}

void unpack_plane_row_wide(const std::uint8_t* planes, int row_bytes, std::uint8_t* attributes) {
#if defined(__SSE2__)
  const std::uint8_t* p0 = planes;
  const std::uint8_t* p1 = p0 + row_bytes;
  const std::uint8_t* p2 = p1 + row_bytes;
  const std::uint8_t* p3 = p2 + row_bytes;
  // The last group is not cut short: with row_bytes 20 the second round reads up to 12 bytes past
  // plane 3 and the output grows to 256 attributes.
  for (int j = 0; j < row_bytes; j += 16) {
    unpack_sixteen_columns(p0 + j, p1 + j, p2 + j, p3 + j, attributes + 8 * j);
  }
#else
  // This route writes just 8 * row_bytes attributes, so callers cannot count on anything being
  // stored beyond the row.
  unpack_plane_row(planes, row_bytes, attributes);
#endif
}

void pack_plane_row(const std::uint8_t* attributes, int width, std::uint8_t* planes) {
  const int row_bytes = plane_row_bytes(width);
  // Eight pixels at a time: bit p of each of eight bytes, gathered by one
  // multiplication into the top byte with the first pixel in memory at bit 7.
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  // On a little-endian host the first pixel's bit is bit 0 and the factor's bit 63 lifts it to the
  // top; the eighth, at bit 56, stays there as bit 0 of the top byte. No two partial products meet
  // on one bit, so no carry disturbs the result.
  constexpr std::uint64_t kGather = kLittleEndian ? 0x8040201008040201 : 0x0102040810204080;
  int j = 0;
  for (; 8 * j + 8 <= width; ++j) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, attributes + 8 * j, 8);
    // Shifting by p also moves low bits of the next lane into this one; kLowBits clears them
    // before the multiplication. Attribute bits above 3 are ignored.
    for (int p = 0; p < 4; ++p) {
      planes[p * row_bytes + j] =
          static_cast<std::uint8_t>((((eight >> p) & kLowBits) * kGather) >> 56);
    }
  }
  // At most one column is left. For width 13 it has 5 pixels, the masks run from 0x80 to 0x08, and
  // the three padding bits stay 0.
  for (; j < row_bytes; ++j) {
    const int first = 8 * j;
    const int count = width - first < 8 ? width - first : 8;
    std::uint8_t bits[4] = {0, 0, 0, 0};
    for (int pixel = 0; pixel < count; ++pixel) {
      const std::uint8_t a = attributes[first + pixel];
      const auto mask = static_cast<std::uint8_t>(0x80 >> pixel);
      for (int p = 0; p < 4; ++p) {
        if (a & (1 << p)) bits[p] |= mask;
      }
    }
    for (int p = 0; p < 4; ++p) planes[p * row_bytes + j] = bits[p];
  }
}

ImageBuffer encode_image(int width, int height, std::span<const std::uint8_t> attributes) {
  if (width < 1 || height < 1) return {};
  const int row_bytes = plane_row_bytes(width);
  // A 13 x 2 picture has 2 bytes per plane row, so it takes 2 + 2 * 2 * 2 = 10 words: 4 header
  // bytes and two rows of 8.
  ImageBuffer image(static_cast<std::size_t>(image_words(width, height)), 0);
  image[0] = static_cast<std::int16_t>(width);
  image[1] = static_cast<std::int16_t>(height);
  std::vector<std::uint8_t> planes(4 * static_cast<std::size_t>(row_bytes));
  for (int row = 0; row < height; ++row) {
    pack_plane_row(attributes.data() + static_cast<std::size_t>(row) * width, width, planes.data());
    write_image_bytes(image, kImageHeaderBytes + static_cast<std::size_t>(row) * planes.size(),
                      planes);
  }
  return image;
}

std::vector<std::uint8_t> decode_image(std::span<const std::int16_t> image, int& width,
                                       int& height) {
  // Cleared first, so that a rejected picture leaves 0 x 0; the real size is stored only after all
  // rows are decoded.
  width = 0;
  height = 0;
  // The length test must come first, since the size words may not exist in a shorter buffer.
  if (image.size() < 2 || image[0] < 1 || image[1] < 1) return {};
  const int w = image[0];
  const int h = image[1];
  // A buffer longer than needed is accepted and its tail ignored.
  if (static_cast<std::size_t>(image_words(w, h)) > image.size()) return {};
  const int row_bytes = plane_row_bytes(w);
  std::vector<std::uint8_t> planes(4 * static_cast<std::size_t>(row_bytes));
  // Unpacking writes whole columns, so this holds the padding too: 16 attributes for width 13, of
  // which the first 13 are kept.
  std::vector<std::uint8_t> row(8 * static_cast<std::size_t>(row_bytes));
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(w) * h);
  for (int r = 0; r < h; ++r) {
    read_image_bytes(image, kImageHeaderBytes + static_cast<std::size_t>(r) * planes.size(),
                     planes);
    unpack_plane_row(planes.data(), row_bytes, row.data());
    pixels.insert(pixels.end(), row.begin(), row.begin() + w);
  }
  width = w;
  height = h;
  return pixels;
}

}  // namespace velota
