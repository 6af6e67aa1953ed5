// Libraries tried in turn while SDL looks for a display or a sound device
// print complaints of their own on standard error; the program says in one
// line of its own what it could not have. Standard error goes nowhere for as
// long as this lives (only while nothing else writes: at start-up).
#pragma once

namespace velota {

// Each system's part is in its folder.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace velota
