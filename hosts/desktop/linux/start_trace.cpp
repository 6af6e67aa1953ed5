/*
 * Writes a line for each start step to standard error, with the steady clock and the process's CPU
 * time in milliseconds, if VELOTA_TRACE_START asks.
 */
#include "hosts/desktop/start_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace velota {

void start_stamp(const char* step) {
  // Settled at the first call; unset, empty or starting with 0 means off, and so does a failed
  // copy.
  static const int out = [] {
    const char* asked = std::getenv("VELOTA_TRACE_START");
    if (asked == nullptr || *asked == '\0' || *asked == '0') return -1;
    return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  }();
  if (out < 0) return;
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  char line[256];
  const int length = std::snprintf(line, sizeof line, "velota-start: %.3f %.3f %s\n",
                                   std::chrono::duration<double, std::milli>(since).count(),
                                   cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, step);
  if (length <= 0) return;
  // snprintf returns the uncut length: for 300 characters, 255 are written.
  const auto size = std::min(static_cast<std::size_t>(length), sizeof line - 1);
  [[maybe_unused]] const ssize_t written = write(out, line, size);
}

}  // namespace velota
