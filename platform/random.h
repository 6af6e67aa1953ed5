// The 24-bit linear congruential generator behind random_unit.
#pragma once

#include <cstdint>

namespace velota {

class Random {
 public:
  void seed_random(double seed);
  float random_unit();
  std::uint32_t state() const { return state_; }
  // For logs of a run: the value last given to seed_random (0 before any),
  // and the state right after that seeding (the start-up state before any).
  double last_seed() const { return last_seed_; }
  std::uint32_t seeded_state() const { return seeded_state_; }

 private:
  static constexpr std::uint32_t kStartState = 0x50000;
  std::uint32_t state_ = kStartState;
  double last_seed_ = 0.0;
  std::uint32_t seeded_state_ = kStartState;
};

}  // namespace velota
