// Ctrl+C, SIGTERM and SIGHUP end the game like closing its window (on
// Windows: Ctrl+C, Ctrl+Break, the console closed, logging off and shutting
// down, through a console control handler and, for a program with no
// console, a hidden window of a thread of its own that hears the session's
// end). The
// signals are blocked for every thread of the program from construction on
// (so make it before any other thread) and taken by a thread of its own,
// which calls the handler as ordinary code.
//
// A process the program starts (SDL's message box runs in one) does not
// inherit the block: it is ended by these signals as any program is, and
// it is killed when the thread that started it ends (SDL starts the box
// from the main thread: with the program), so that nothing stays behind.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace velota {

class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Starts taking the signals; the handler runs on the signal thread.
  void watch(std::function<void()> on_signal);

 private:
  // What the system's part restores at the end (on Linux the constructing
  // thread's signal mask).
  struct Saved;
  std::thread thread_;
  std::unique_ptr<Saved> saved_;
};

}  // namespace velota
