// A unit step as a band-limited signal sees it: the running integral of a
// windowed-sinc low-pass, tabulated finely so that a step can be placed at
// any fraction of a sample. Summing such steps renders a square wave without
// the aliases that naive sampling of its edges folds into the audible band.
#pragma once

#include <vector>

namespace velota {

class BandLimitedStep {
 public:
  // A step of `taps` samples around its instant (even), low-passed at
  // `cutoff` (a fraction of the sample rate, below one half).
  BandLimitedStep(int taps, double cutoff);

  int taps() const { return taps_; }
  int half() const { return taps_ / 2; }
  // The step's value `distance` samples after its instant: 0 at or before
  // -half(), 1 at or after half().
  float at(double distance) const;

 private:
  static constexpr int kPhases = 256;  // table points per sample
  int taps_;
  std::vector<float> table_;  // taps * kPhases + 1 points from -half() to half()
};

}  // namespace velota
