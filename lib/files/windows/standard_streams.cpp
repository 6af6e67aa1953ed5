#include "lib/files/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace velota {

namespace {

UINT console_code_page_before = 0;

void restore_console_code_page() { SetConsoleOutputCP(console_code_page_before); }

}  // namespace

// A stream the program was started without (a program with no console) is
// opened on NUL, and all three carry bytes as they are: Windows' C runtime
// would otherwise turn each "\n" written into "\r\n", and a read "\r\n"
// into "\n". The programs write text in UTF-8, which a console shows as
// such only in that code page: it is set while the program runs.
void settle_standard_streams() {
  struct Stream {
    std::FILE* file;
    const char* mode;
  };
  for (const Stream s : {Stream{stdin, "rb"}, Stream{stdout, "wb"}, Stream{stderr, "wb"}}) {
    if (_get_osfhandle(_fileno(s.file)) < 0) std::freopen("NUL", s.mode, s.file);
    _setmode(_fileno(s.file), _O_BINARY);
  }
  const UINT before = GetConsoleOutputCP();  // 0 without a console
  if (before != 0 && before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
    console_code_page_before = before;
    std::atexit(restore_console_code_page);
  }
}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace velota
