/*
 * Points standard error's descriptor at NUL while the object lives, then restores it from a
 * duplicate.
 */
#include "hosts/desktop/quiet_standard_error.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace velota {

QuietStandardError::QuietStandardError() : saved_(_dup(_fileno(stderr))) {
  std::fflush(stderr);
  const int null = _open("NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  // Without a saved duplicate nothing is redirected, since it could not be undone.
  if (saved_ >= 0 && null >= 0) _dup2(null, _fileno(stderr));
  if (null >= 0) _close(null);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  _dup2(saved_, _fileno(stderr));
  _close(saved_);
}

}  // namespace velota
