#include "hosts/common/read_lock.h"

#include <fcntl.h>

namespace velota {

// A write lock anywhere in the file, asked of the file's own locks first.
bool locked_against_reading(std::FILE* file) {
  const int fd = fileno(file);
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  if (fcntl(fd, F_OFD_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
  probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
#endif
  if (fcntl(fd, F_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
  return false;
}

}  // namespace velota
