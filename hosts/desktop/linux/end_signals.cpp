#include "hosts/desktop/end_signals.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "hosts/common/plain_failure.h"

namespace velota {

namespace {

// For the child of a fork, set before the first: the mask to give it back.
sigset_t child_mask;
pid_t forking_parent = 0;

void before_fork() { forking_parent = getpid(); }

// Only async-signal-safe calls: the child of a threaded program.
void in_child() {
  pthread_sigmask(SIG_SETMASK, &child_mask, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the line above.
  if (getppid() != forking_parent) _exit(1);
}

void children_get_the_mask(const sigset_t& mask) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  child_mask = mask;
  pthread_atfork(before_fork, nullptr, in_child);
}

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

struct EndSignals::Saved {
  sigset_t mask{};
};

EndSignals::EndSignals() : saved_(std::make_unique<Saved>()) {
  // A closed standard output must not end the program before its end steps
  // (main has done so already; the tests make the app without it).
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t set = handled_signals();
  pthread_sigmask(SIG_BLOCK, &set, &saved_->mask);
  children_get_the_mask(saved_->mask);
}

EndSignals::~EndSignals() {
  if (thread_.joinable()) {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
}

void EndSignals::watch(std::function<void()> on_signal) {
  thread_ = std::thread([on_signal = std::move(on_signal)] {
    const sigset_t set = handled_signals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (signal == SIGUSR1) return;
      try {
        on_signal();
      } catch (const std::exception& fault) {
        // A fault of the program at the top of this thread: its plain line
        // and exit code, not an abort.
        std::cerr << internal_error_line("velota", fault.what()) << std::endl;
        std::_Exit(kExitInternalError);
      } catch (...) {
        std::cerr << internal_error_line("velota", "") << std::endl;
        std::_Exit(kExitInternalError);
      }
    }
  });
}

}  // namespace velota
