#include "hosts/desktop/end_signals.h"

#include <pthread.h>

#include <csignal>

namespace velota {

namespace {

// SIGUSR1 only tells the signal thread to stop.
sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // the terminal went away: an end like any other
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

EndSignals::EndSignals() {
  // A closed standard output must not end the program before its end steps.
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t set = handled_signals();
  pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
}

EndSignals::~EndSignals() {
  if (thread_.joinable()) {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

void EndSignals::watch(std::function<void()> on_signal) {
  thread_ = std::thread([on_signal = std::move(on_signal)] {
    const sigset_t set = handled_signals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (signal == SIGUSR1) return;
      on_signal();
    }
  });
}

}  // namespace velota
