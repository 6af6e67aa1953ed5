// The test's own environment, set where the libraries under test read it
// (SDL's drivers and hints): POSIX's setenv, Windows' _putenv_s, which
// both the C runtime's getenv and the system's own calls see.
#pragma once

#include <cstdlib>

namespace velota::testing {

inline void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

}  // namespace velota::testing
