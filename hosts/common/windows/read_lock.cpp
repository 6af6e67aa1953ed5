#include "hosts/common/read_lock.h"

#include <io.h>
#include <windows.h>

namespace velota {

// A byte range another handle locked (LockFileEx): a shared lock of the
// file's start is refused then. A file opened by another without sharing
// for reading has already failed to open.
bool locked_against_reading(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at) == 0) {
    return GetLastError() == ERROR_LOCK_VIOLATION;
  }
  UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &at);
  return false;
}

}  // namespace velota
