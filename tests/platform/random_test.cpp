#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace velota {
namespace {

std::string seven_digits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.7f", value);
  return text;
}

TEST(Random, FirstValueFromTheStartState) {
  Random random;
  EXPECT_EQ(random.state(), 0x50000u);
  EXPECT_EQ(seven_digits(random.random_unit()), "0.7055475");
  EXPECT_EQ(random.state(), (0x50000u * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu);
}

TEST(Random, UnseededRunsRepeat) {
  Random a, b;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.random_unit(), b.random_unit());
}

TEST(Random, HasTheFullPeriodAndEveryValueBelowOne) {
  Random random;
  const std::uint32_t start = random.state();
  std::uint32_t steps = 0;
  float lowest = 1.0f, highest = 0.0f;
  do {
    const float value = random.random_unit();
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    ++steps;
  } while (random.state() != start && steps <= (1u << 24));
  EXPECT_EQ(steps, 1u << 24);
  // Every 24-bit state once, each an exact float: 0 up to 1 - 2^-24, never 1.
  EXPECT_EQ(lowest, 0.0f);
  EXPECT_EQ(highest, 0.99999994f);
}

TEST(Random, SeedReplacesTheUpperBytesFromTheDoublesHighWords) {
  // The seed's bytes 4..7 as two words, exclusive-ored, become the state's
  // upper two bytes; its low byte stays. Read off the doubles' bits:
  struct Case {
    double seed;
    std::uint32_t upper;
  } cases[] = {
      {0.0, 0x000000},      // 00000000 00000000
      {1.0, 0x3FF000},      // 3FF00000 00000000: 0000 ^ 3FF0
      {-1.0, 0xBFF000},     // BFF00000 00000000: 0000 ^ BFF0
      {3600.0, 0x60AC00},   // 40AC2000 00000000: 2000 ^ 40AC
      {43200.0, 0x58E500},  // 40E51800 00000000: 1800 ^ 40E5 (noon)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    Random random;
    random.random_unit();  // a state whose low byte is not zero
    const std::uint32_t low = random.state() & 0xFF;
    ASSERT_NE(low, 0u);
    random.seed_random(c.seed);
    EXPECT_EQ(random.state(), c.upper | low);
  }
}

TEST(Random, SeedFixesTheSequence) {
  // From a seed with words 4..7 = 00 00 F0 3F (1.0): state 0x3FF000 | 0x00.
  Random random;
  random.seed_random(1.0);
  EXPECT_EQ(random.state(), 0x3FF000u);
  Random again;
  again.seed_random(1.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(random.random_unit(), again.random_unit());
}

}  // namespace
}  // namespace velota
