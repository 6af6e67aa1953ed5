/*
 * Prints a line for each start step when VELOTA_TRACE_START is set, not empty and not beginning
 * with 0. Both times are running totals, so a step's cost is the difference between two lines.
 */
#include "hosts/desktop/start_trace.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace velota {

// As on Linux: wall and processor milliseconds a step, on standard error.
void start_stamp(const char* step) {
  // Read once, at the first call; later changes to the variable have no effect.
  static const bool asked = [] {
    const char* value = std::getenv("VELOTA_TRACE_START");
    return value != nullptr && *value != '\0' && *value != '0';
  }();
  if (!asked) return;
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  FILETIME created, exited, kernel, user;
  double cpu_ms = 0;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) != 0) {
    const auto hundreds = [](const FILETIME& t) {
      return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts units of 100 ns, 10,000 to the millisecond: 25,000 gives 2.5 ms.
    cpu_ms = static_cast<double>(hundreds(kernel) + hundreds(user)) / 1e4;
  }
  std::fprintf(stderr, "velota-start: %.3f %.3f %s\n",
               std::chrono::duration<double, std::milli>(since).count(), cpu_ms, step);
  std::fflush(stderr);
}

}  // namespace velota
