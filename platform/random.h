// The 24-bit linear congruential generator behind random_unit.
#pragma once

#include <cstdint>

namespace velota {

class Random {
 public:
  void seed_random(double seed);
  float random_unit();
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 0x50000;
};

}  // namespace velota
