#include "art/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "art/built_icon.h"

namespace velota::art {
namespace {

struct Pixel {
  std::uint8_t r, g, b, a;
};

Pixel at(const std::vector<std::uint8_t>& icon, int size, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
  return {icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
}

bool cab_yellow(Pixel p) { return p.a == 255 && p.r > 180 && p.g > 120 && p.b < 90; }

TEST(Icon, EverySizeIsATileWithTheCabAsItsSubject) {
  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> icon = paint_icon(size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4);

    // Round corners show the desktop behind; the tile itself is opaque.
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
      EXPECT_EQ(at(icon, size, x, y).a, 0) << x << "," << y;
    EXPECT_EQ(at(icon, size, size / 2, size / 8).a, 255);
    EXPECT_EQ(at(icon, size, size / 2, size * 7 / 8).a, 255);

    // The yellow cab fills a good part of the tile at every size, so it
    // still reads at 16 pixels; and its body crosses the middle.
    int yellow = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) yellow += cab_yellow(at(icon, size, x, y));
    const double share = double(yellow) / (size * size);
    EXPECT_GT(share, 0.12);
    EXPECT_LT(share, 0.45);
    EXPECT_TRUE(cab_yellow(at(icon, size, size / 2, size * 9 / 16)));
  }
}

// The window shows the icon the build painted: it must be the painter's
// picture to the byte, not an older one or one of another size.
TEST(Icon, TheBuiltWindowIconIsThePaintersPicture) {
  const std::span<const std::uint8_t> built = built_icon();
  const std::vector<std::uint8_t> painted = paint_icon(kBuiltIconSize);
  ASSERT_EQ(built.size(), painted.size());
  EXPECT_TRUE(std::equal(built.begin(), built.end(), painted.begin()));
}

}  // namespace
}  // namespace velota::art
