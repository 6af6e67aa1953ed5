// A command line or key script the runner cannot use; the message names the
// option or the file and line.
#pragma once

#include <stdexcept>

namespace velota::sim {

struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velota::sim
