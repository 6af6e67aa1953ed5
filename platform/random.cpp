/*
 * Advances the state before each draw, then scales it to a float from 0 up to, but not including,
 * 1.
 */
#include "platform/random.h"

#include <cstring>

namespace velota {

void Random::seed_random(double seed) {
  unsigned char bytes[8];
  std::memcpy(bytes, &seed, sizeof bytes);  // IEEE double, little-endian on our hosts
  const std::uint32_t w2 = bytes[4] | (bytes[5] << 8);
  const std::uint32_t w3 = bytes[6] | (bytes[7] << 8);
  // The low byte survives reseeding, so the same seed repeats a sequence only if that byte matches
  // too.
  state_ = (state_ & 0xFF) | (((w2 ^ w3) & 0xFFFF) << 8);
  last_seed_ = seed;
  seeded_state_ = state_;
}

float Random::random_unit() {
  constexpr std::uint32_t kMultiplier = 0xFD43FD;
  constexpr std::uint32_t kIncrement = 0xC39EC3;
  state_ =
      static_cast<std::uint32_t>((std::uint64_t{state_} * kMultiplier + kIncrement) & 0xFFFFFF);
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace velota
