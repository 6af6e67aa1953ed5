#include "hosts/desktop/end_signals.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velota {

namespace {

using namespace std::chrono_literals;

// Windows ends a program whose console closes, or whose user logs off,
// once the handler returns (or after some seconds): the handler waits
// until the game has ended and kept its replay, or the program is done.
constexpr auto kMostWaitForTheEnd = 4500ms;

std::mutex watch_lock;
std::condition_variable program_done;
std::function<void()> handler;  // under watch_lock
bool done = false;              // under watch_lock

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  std::unique_lock lock(watch_lock);
  if (!handler) return FALSE;
  handler();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  program_done.wait_for(lock, kMostWaitForTheEnd, [] { return done; });
  return TRUE;
}

}  // namespace

struct EndSignals::Saved {};

EndSignals::EndSignals() {}

EndSignals::~EndSignals() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  const std::scoped_lock lock(watch_lock);
  handler = nullptr;
  done = true;
  program_done.notify_all();
}

void EndSignals::watch(std::function<void()> on_signal) {
  {
    const std::scoped_lock lock(watch_lock);
    handler = std::move(on_signal);
    done = false;
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace velota
