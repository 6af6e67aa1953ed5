/*
 * Converts an ARGB picture into caller-owned Y, U and V planes, skipping row pairs whose pixels
 * match the copy kept from the previous call. A skipped pair leaves the planes untouched, so they
 * must still hold the earlier output. Each pair writes luma for its rows, then chroma at full size
 * or averaged over 2x2 blocks.
 */
#include "lib/video/yuv_converter.h"

#include <algorithm>
#include <cstring>

namespace velota {

namespace {

struct Yuv {
  std::uint8_t y, u, v;
};
Yuv yuv_of(std::uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF);
  const int g = static_cast<int>((argb >> 8) & 0xFF);
  const int b = static_cast<int>(argb & 0xFF);
  // Fixed point, 16 fraction bits: 219/255 and 224/255 of the weights.
  const int y = (11966 * r + 40254 * g + 4064 * b + (16 << 16) + (1 << 15)) >> 16;
  const int u = (-6596 * r - 22189 * g + 28784 * b + (128 << 16) + (1 << 15)) >> 16;
  const int v = (28784 * r - 26145 * g - 2639 * b + (128 << 16) + (1 << 15)) >> 16;
  return {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
}

}  // namespace

void YuvConverter::convert(std::span<const std::uint32_t> argb, int width, int height,
                           bool full_colour, const YuvPlanes& planes) {
  const auto columns = static_cast<std::size_t>(width);
  const bool whole = last_.size() != argb.size();
  const auto differs = [&](int y) {
    // With a different pixel count, `whole` short-circuits the memcmp, which could otherwise read
    // past the end of last_.
    return whole || std::memcmp(argb.data() + y * columns, last_.data() + y * columns,
                                columns * sizeof(std::uint32_t)) != 0;
  };
  // Rows go in pairs, so that a quarter-colour picture's chroma row is
  // made of both its rows.
  for (int y = 0; y < height; y += 2) {
    const int rows = std::min(2, height - y);
    if (!differs(y) && (rows == 1 || !differs(y + 1))) continue;
    std::uint32_t last_colour = 0;
    // Seeded to agree with last_colour, so a first pixel of 0 gets a valid result.
    Yuv last = yuv_of(0);
    const auto yuv = [&](std::uint32_t colour) {
      if (colour != last_colour) last = yuv_of(colour), last_colour = colour;
      return last;
    };
    for (int r = 0; r < rows; ++r) {
      const std::uint32_t* in = argb.data() + (y + r) * columns;
      std::uint8_t* luma = planes.data[0] + (y + r) * planes.stride[0];
      for (std::size_t x = 0; x < columns; ++x) luma[x] = yuv(in[x]).y;
      if (!full_colour) continue;
      std::uint8_t* u = planes.data[1] + (y + r) * planes.stride[1];
      std::uint8_t* v = planes.data[2] + (y + r) * planes.stride[2];
      for (std::size_t x = 0; x < columns; ++x) {
        const Yuv c = yuv(in[x]);
        u[x] = c.u;
        v[x] = c.v;
      }
    }
    if (full_colour) continue;
    std::uint8_t* u = planes.data[1] + (y / 2) * planes.stride[1];
    std::uint8_t* v = planes.data[2] + (y / 2) * planes.stride[2];
    const std::uint32_t* top = argb.data() + y * columns;
    // On an odd last row this equals `top`, so that row counts twice.
    const std::uint32_t* bottom = argb.data() + (y + rows - 1) * columns;
    for (std::size_t x = 0; x + 1 < columns; x += 2) {
      const Yuv a = yuv(top[x]), b = yuv(top[x + 1]), c = yuv(bottom[x]), d = yuv(bottom[x + 1]);
      // Adding 2 rounds to nearest: 128, 128, 128 and 130 give 516 / 4 = 129.
      u[x / 2] = static_cast<std::uint8_t>((a.u + b.u + c.u + d.u + 2) / 4);
      v[x / 2] = static_cast<std::uint8_t>((a.v + b.v + c.v + d.v + 2) / 4);
    }
  }
  last_.assign(argb.begin(), argb.end());
}

}  // namespace velota
