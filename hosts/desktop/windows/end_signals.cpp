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

// The hidden window's class: what a session's end is sent to.
constexpr wchar_t kSessionWindowClass[] = L"VelotaSessionEnd";

std::mutex watch_lock;
std::condition_variable program_done;
std::function<void()> handler;  // under watch_lock
bool done = false;              // under watch_lock
HWND session_window = nullptr;  // under watch_lock
bool window_tried = false;      // under watch_lock: made, or found impossible

// Ends the game as the handler does, and waits (for at most a while)
// until the program is done; false where nothing is watched.
bool end_and_wait(bool wait) {
  std::unique_lock lock(watch_lock);
  if (!handler) return false;
  handler();
  if (wait) program_done.wait_for(lock, kMostWaitForTheEnd, [] { return done; });
  return true;
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return end_and_wait(false) ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return end_and_wait(true) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

// A program with no console hears of log-off and shut-down only through
// its top-level windows: the query is answered yes (the game is kept, not
// refused), and the end itself, after which Windows may end the process
// at any moment, waits until the game is kept.
LRESULT CALLBACK on_session_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) end_and_wait(true);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// A hidden top-level window on a thread of its own (a message-only window
// hears no broadcast), its message loop running until the window closes.
void run_session_window() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW kind{};
  kind.lpfnWndProc = on_session_message;
  kind.hInstance = instance;
  kind.lpszClassName = kSessionWindowClass;
  RegisterClassW(&kind);
  const HWND window = CreateWindowExW(0, kSessionWindowClass, nullptr, WS_OVERLAPPED, 0, 0, 0, 0,
                                      nullptr, nullptr, instance, nullptr);
  {
    const std::scoped_lock lock(watch_lock);
    session_window = window;
    window_tried = true;
  }
  program_done.notify_all();
  if (!window) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

struct EndSignals::Saved {};

EndSignals::EndSignals() {}

EndSignals::~EndSignals() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  HWND window = nullptr;
  {
    const std::scoped_lock lock(watch_lock);
    handler = nullptr;
    done = true;
    window = session_window;
    session_window = nullptr;
  }
  program_done.notify_all();
  if (thread_.joinable()) {
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    thread_.join();
  }
  const std::scoped_lock lock(watch_lock);
  window_tried = false;
}

void EndSignals::watch(std::function<void()> on_signal) {
  {
    const std::scoped_lock lock(watch_lock);
    handler = std::move(on_signal);
    done = false;
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);
  if (thread_.joinable()) return;
  thread_ = std::thread(run_session_window);
  // The window is there (or could not be made) before the game starts,
  // and so before it could end.
  std::unique_lock lock(watch_lock);
  program_done.wait(lock, [] { return window_tried; });
}

}  // namespace velota
