#include "hosts/desktop/console.h"

#include <conio.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace velota {

namespace {

// How often a waiting prompt looks at the console and the window's keys.
constexpr DWORD kLookMs = 20;

}  // namespace

// The console's keys come by _kbhit and _getch, one by one and unechoed;
// Ctrl+C still ends the program through the console's control handler.
Console::Console()
    : stdin_tty_(_isatty(_fileno(stdin)) != 0), stdout_tty_(_isatty(_fileno(stdout)) != 0) {}

Console::~Console() = default;

void Console::write_output(std::string_view bytes) {
  written_.append(bytes);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool Console::interactive() const { return stdin_tty_ && stdout_tty_; }

void Console::discard_typed_keys() {
  if (stdin_tty_) {
    while (_kbhit()) _getch();
  }
  keys_seen_ = window_keys_.load();
}

void Console::read_key() {
  while (!ended_.load() && window_keys_.load() == keys_seen_) {
    if (stdin_tty_ && _kbhit()) {
      _getch();
      break;
    }
    Sleep(kLookMs);
  }
  keys_seen_ = window_keys_.load();
}

void Console::key_in_window() { window_keys_.fetch_add(1); }

void Console::end_wait() { ended_.store(true); }

void Console::wake() {}

std::string Console::written() const { return written_; }

}  // namespace velota
