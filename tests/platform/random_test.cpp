#include "platform/random.h"

#include <gtest/gtest.h>

#include <bit>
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

TEST(Random, ValueIsTheStateOverTwoToThe24) {
  Random random;
  for (int i = 0; i < 1000; ++i) {
    const float value = random.random_unit();
    ASSERT_EQ(value, static_cast<float>(random.state()) / 16777216.0f);
    ASSERT_LT(value, 1.0f);
  }
}

TEST(Random, HasTheFullPeriod) {
  Random random;
  const std::uint32_t start = random.state();
  std::uint32_t steps = 0;
  do {
    random.random_unit();
    ++steps;
  } while (random.state() != start && steps <= (1u << 24));
  EXPECT_EQ(steps, 1u << 24);
}

TEST(Random, SeedReplacesTheUpperBytesFromTheDoublesHighWords) {
  for (const double seed : {0.0, 1.0, -1.0, 43199.98, 86399.79, 1e300}) {
    SCOPED_TRACE(seed);
    Random random;
    random.random_unit();  // a state whose low byte is not zero
    const std::uint32_t low = random.state() & 0xFF;
    ASSERT_NE(low, 0u);
    const auto bits = std::bit_cast<std::uint64_t>(seed);
    const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
    const auto w3 = static_cast<std::uint32_t>(bits >> 48);
    random.seed_random(seed);
    EXPECT_EQ(random.state(), low | ((w2 ^ w3) << 8));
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
