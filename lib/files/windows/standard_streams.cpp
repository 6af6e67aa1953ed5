#include "lib/files/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace velota {

// A stream the program was started without (a program with no console) is
// opened on NUL, and all three carry bytes as they are: Windows' C runtime
// would otherwise turn each "\n" written into "\r\n", and a read "\r\n"
// into "\n".
void settle_standard_streams() {
  struct Stream {
    std::FILE* file;
    const char* mode;
  };
  for (const Stream s : {Stream{stdin, "rb"}, Stream{stdout, "wb"}, Stream{stderr, "wb"}}) {
    if (_get_osfhandle(_fileno(s.file)) < 0) std::freopen("NUL", s.mode, s.file);
    _setmode(_fileno(s.file), _O_BINARY);
  }
}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace velota
