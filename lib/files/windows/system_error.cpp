/*
 * Turns the code of a failed Windows call into an errno value with one stateless switch, in which
 * several codes may share a value.
 */
#include "lib/files/windows/system_error.h"

#include <cerrno>

namespace velota {

int errno_of(DWORD windows_error) {
  switch (windows_error) {
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_NAME:
      return EINVAL;
    default:
      // A code with no case of its own becomes EIO, and so does 0, so ask only after a failure.
      return EIO;
  }
}

}  // namespace velota
