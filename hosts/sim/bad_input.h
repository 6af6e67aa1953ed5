// What ends the runner before or after the game: a BadInput is a command
// line or key script it cannot use (a usage error, exit status 2); a
// FileFailure an input that cannot be read or an output that cannot be
// opened or written (exit status 1). Both messages name the option, or the
// file (and line).
#pragma once

#include <stdexcept>

namespace velota::sim {

struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FileFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velota::sim
