#include "platform/band_limited_step.h"

#include <cmath>
#include <numbers>

namespace velota {

namespace {

// Four-term Blackman-Harris: sidelobes below -92 dB, so what lies above the
// cutoff is all but gone from the rendered edges.
double window(double x, double half_width) {
  const double t = std::numbers::pi * (x / half_width + 1.0);  // 0..2 pi across the window
  return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
}

double low_pass(double x, double cutoff, double half_width) {
  const double arg = 2.0 * cutoff * x;
  const double sinc =
      arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  return 2.0 * cutoff * sinc * window(x, half_width);
}

}  // namespace

BandLimitedStep::BandLimitedStep(int taps, double cutoff)
    : taps_(taps), table_(static_cast<std::size_t>(taps) * kPhases + 1) {
  // Integrate the kernel with the midpoint rule on a grid finer than the table.
  constexpr int kSubsteps = 8;
  const double half_width = half();
  const double dx = 1.0 / (kPhases * kSubsteps);
  double sum = 0.0;
  std::vector<double> integral(table_.size());
  for (std::size_t i = 1; i < table_.size(); ++i) {
    const double from = -half_width + static_cast<double>(i - 1) / kPhases;
    for (int k = 0; k < kSubsteps; ++k)
      sum += low_pass(from + (k + 0.5) * dx, cutoff, half_width) * dx;
    integral[i] = sum;
  }
  // Normalise so the step ends exactly at 1: no level creeps in step by step.
  for (std::size_t i = 0; i < table_.size(); ++i) {
    table_[i] = static_cast<float>(integral[i] / sum);
  }
}

float BandLimitedStep::at(double distance) const {
  const double position = (distance + half()) * kPhases;
  if (position <= 0.0) return 0.0f;
  const auto last = static_cast<double>(table_.size() - 1);
  if (position >= last) return 1.0f;
  const auto index = static_cast<std::size_t>(position);
  const auto fraction = static_cast<float>(position - static_cast<double>(index));
  return table_[index] + (table_[index + 1] - table_[index]) * fraction;
}

}  // namespace velota
