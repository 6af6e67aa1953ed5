#include "hosts/desktop/this_thread.h"

#include <windows.h>

#include <string>

namespace velota {

// Windows 10 names threads from version 1607 on: the call is looked up
// where it runs, so that the program still starts on one without it.
void name_this_thread(const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<SetDescription>(reinterpret_cast<void (*)()>(
                                   GetProcAddress(kernel, "SetThreadDescription")));
  }();
  if (set_description == nullptr) return;
  // The names are the program's own, in ASCII.
  const std::string narrow(name);
  const std::wstring wide(narrow.begin(), narrow.end());
  set_description(GetCurrentThread(), wide.c_str());
}

// SDL sets the system's timer to a millisecond while it runs
// (SDL_HINT_TIMER_RESOLUTION): a sleep ends within it of its deadline.
void sleep_exactly_on_this_thread() {}

}  // namespace velota
