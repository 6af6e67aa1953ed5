// The pictures' colours as a player decodes them back: BT.709's studio
// range, a quarter of the colour averaged over its four pixels, and rows
// that did not change left as they were.
#include "lib/video/yuv_converter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace velota {
namespace {

constexpr int kWidth = 4, kHeight = 2;

struct Planes {
  std::vector<std::uint8_t> y, u, v;
  Planes(int chroma_width, int chroma_height)
      : y(kWidth * kHeight, 0),
        u(static_cast<std::size_t>(chroma_width * chroma_height), 0),
        v(u.size(), 0),
        chroma_width_(chroma_width) {}
  YuvPlanes planes() {
    return {{y.data(), u.data(), v.data()}, {kWidth, chroma_width_, chroma_width_}};
  }
  int chroma_width_;
};

TEST(YuvConverterTest, ColoursAreBt709InTheStudioRange) {
  struct Case {
    std::uint32_t argb;
    std::array<int, 3> yuv;
  };
  // The corners of the range, and the palette's own red and light cyan (the
  // formula in floating point, rounded).
  const Case cases[] = {{0xFF000000, {16, 128, 128}},
                        {0xFFFFFFFF, {235, 128, 128}},
                        {0xFFAA0000, {47, 111, 203}},
                        {0xFF55FFFF, {204, 145, 53}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argb);
    Planes p(kWidth, kHeight);
    YuvConverter converter;
    const std::vector<std::uint32_t> picture(kWidth * kHeight, c.argb);
    converter.convert(picture, kWidth, kHeight, true, p.planes());
    EXPECT_EQ(int{p.y[5]}, c.yuv[0]);
    EXPECT_EQ(int{p.u[5]}, c.yuv[1]);
    EXPECT_EQ(int{p.v[5]}, c.yuv[2]);
  }
}

TEST(YuvConverterTest, AQuarterOfTheColourIsTheMeanOfItsFourPixels) {
  Planes p(kWidth / 2, kHeight / 2);
  YuvConverter converter;
  // Black and white in a one-pixel pattern: every chroma sample is grey's.
  const std::vector<std::uint32_t> picture{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                                           0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000};
  converter.convert(picture, kWidth, kHeight, false, p.planes());
  EXPECT_EQ(p.y, (std::vector<std::uint8_t>{16, 235, 16, 235, 235, 16, 235, 16}));
  EXPECT_EQ(p.u, (std::vector<std::uint8_t>{128, 128}));
  EXPECT_EQ(p.v, (std::vector<std::uint8_t>{128, 128}));
}

TEST(YuvConverterTest, OnlyChangedRowsAreConvertedAgain) {
  Planes p(kWidth, kHeight);
  YuvConverter converter;
  std::vector<std::uint32_t> picture(kWidth * kHeight, 0xFF000000);
  converter.convert(picture, kWidth, kHeight, true, p.planes());
  std::fill(p.y.begin(), p.y.end(), 99);  // what a converted row would overwrite
  converter.convert(picture, kWidth, kHeight, true, p.planes());
  EXPECT_EQ(p.y[0], 99);
  picture[kWidth] = 0xFFFFFFFF;  // the second row
  converter.convert(picture, kWidth, kHeight, true, p.planes());
  EXPECT_EQ(p.y[0], 16);  // rows go in pairs
  EXPECT_EQ(p.y[kWidth], 235);
  // Another size is taken whole.
  converter.convert(std::vector<std::uint32_t>(kWidth, 0xFFFFFFFF), kWidth, 1, true, p.planes());
  EXPECT_EQ(p.y[0], 235);
}

}  // namespace
}  // namespace velota
