#include "lib/files/open_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "lib/files/windows/system_error.h"

namespace velota {

namespace {

// A new file only where the name is free, never through a link there: the
// C library's "x" is not in every Windows C runtime.
std::FILE* create_new(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

}  // namespace

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  std::wstring wide;
  bool exclusive = false;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c == 'x') exclusive = true;
    // "e": Windows' C runtime says "N" for a handle no child inherits.
    if (*c != 'x' && *c != 'e' && *c != 'b') wide += static_cast<wchar_t>(*c);
  }
  if (exclusive) return create_new(path);
  wide += L"bN";
  return _wfopen(path.c_str(), wide.c_str());
}

}  // namespace velota
