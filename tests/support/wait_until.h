// Waiting in a test for something that nobody announces (a window mapped, a
// file written, a thread asleep): it is looked for again and again, at most
// for a limit, instead of for a fixed time that a busy machine may outrun.
#pragma once

#include <chrono>
#include <thread>

namespace velota::testing {

// Whether `came()` held within `limit`, asked every `every`; asked once more
// at the limit, so that a slow last look still counts.
template <typename Predicate>
bool wait_until(Predicate came, std::chrono::milliseconds limit,
                std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (came()) return true;
    std::this_thread::sleep_for(every);
  }
  return static_cast<bool>(came());
}

}  // namespace velota::testing
