// Libraries tried in turn while SDL looks for a display or a sound device
// print complaints of their own on standard error; the program says in one
// line of its own what it could not have. Standard error goes nowhere for as
// long as this lives (only while nothing else writes: at start-up).
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace velota {

class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace velota
