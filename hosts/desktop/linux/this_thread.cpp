#include "hosts/desktop/this_thread.h"

#include <pthread.h>
#include <sys/prctl.h>

namespace velota {

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

// Linux lets a timed sleep run up to 50 us long by default, to gather
// wake-ups; the least slack asks for the deadline instead. Once per thread.
void sleep_exactly_on_this_thread() {
  thread_local bool done = false;
  if (done) return;
  done = true;
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace velota
