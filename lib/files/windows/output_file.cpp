#include "lib/files/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "lib/files/windows/end_events.h"
#include "lib/files/windows/system_error.h"

namespace velota {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostNameChars = 200;  // of the name inside a temporary name
constexpr int kMostTries = 100;

// Where the bytes go: a regular file (there or not yet) is replaced, a
// device (NUL, CON) written in place, anything else refused.
struct Target {
  enum class Way { replace, in_place, refused } way = Way::refused;
  fs::path destination;
  int error_number = 0;
};

Target target_of(const fs::path& path) {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  if (link.type() == fs::file_type::not_found) return {Target::Way::replace, path, 0};
  if (error) return {Target::Way::refused, {}, error.value()};
  // A link is followed: the file it leads to is replaced, the link stays.
  const fs::path destination = fs::is_symlink(link) ? fs::weakly_canonical(path, error) : path;
  if (error) return {Target::Way::refused, {}, error.value()};
  const fs::file_status status = fs::status(destination, error);
  if (status.type() == fs::file_type::not_found) return {Target::Way::replace, destination, 0};
  if (error) return {Target::Way::refused, {}, error.value()};
  if (fs::is_regular_file(status)) return {Target::Way::replace, destination, 0};
  if (fs::is_directory(status)) return {Target::Way::refused, {}, EISDIR};
  return {Target::Way::in_place, destination, 0};
}

int descriptor_of(HANDLE handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

// Whether the file goes when its last handle closes, as it does when the
// program ends in any way before the commit.
bool delete_on_close(HANDLE handle, bool yes) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = yes ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// What a replacement takes over of the file it replaces: whether it is
// hidden, a system file, to be archived or indexed. A read-only file is
// not replaced (Windows' own tools refuse to write over one as well).
struct Kept {
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  bool read_only = false;
};

Kept kept_of(const fs::path& destination) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD found = GetFileAttributesW(destination.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return {};
  Kept kept;
  if ((found & kKept) != 0) kept.attributes = found & kKept;
  kept.read_only = (found & FILE_ATTRIBUTE_READONLY) != 0;
  return kept;
}

// The open file takes the name `destination`, in place of any file there,
// without being closed first.
bool rename_open_file(HANDLE handle, const fs::path& destination) {
  std::error_code error;
  const fs::path whole = fs::absolute(destination, error);  // the call wants a whole path
  const std::wstring name = (error ? destination : whole).wstring();
  std::vector<std::byte> block(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                    static_cast<DWORD>(block.size())) != 0;
}

// A fresh name beside `destination`, created (never through a link that
// has the name) with the attributes it keeps of the file it replaces, and
// marked to go unless it is committed.
int create_temporary(const fs::path& destination, DWORD attributes, fs::path& name) {
  static unsigned counter = 0;
  const std::wstring base = destination.filename().wstring().substr(0, kMostNameChars);
  for (int attempt = 0; attempt < kMostTries; ++attempt) {
    name =
        destination.parent_path() / (L"." + base + L"." + std::to_wstring(GetCurrentProcessId()) +
                                     L"." + std::to_wstring(counter++) + L".tmp");
    // An end event waits while the file is made and marked: none finds it
    // made but not yet marked to go.
    const EndEventsHeld held;
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD why = GetLastError();
      if (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS) continue;
      errno = errno_of(why);
      return -1;
    }
    if (!delete_on_close(handle, true)) {
      const DWORD why = GetLastError();
      CloseHandle(handle);
      DeleteFileW(name.c_str());
      errno = errno_of(why);
      return -1;
    }
    return descriptor_of(handle);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

OutputFile::OutputFile(fs::path path) : path_(std::move(path)) {
  if (path_.empty()) {
    fail(ENOENT);
    return;
  }
  const Target target = target_of(path_);
  switch (target.way) {
    case Target::Way::refused:
      fail(target.error_number);
      return;
    case Target::Way::in_place: {
      const HANDLE handle =
          CreateFileW(target.destination.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        fail(errno_of(GetLastError()));
        return;
      }
      fd_ = descriptor_of(handle);
      if (fd_ < 0) fail(EMFILE);
      return;
    }
    case Target::Way::replace: {
      destination_ = target.destination;
      const Kept kept = kept_of(destination_);
      if (kept.read_only) {
        fail("the file there is read-only");
        return;
      }
      fd_ = create_temporary(destination_, kept.attributes, temporary_);
      if (fd_ < 0) {
        const int error_number = errno;
        temporary_.clear();
        fail(error_number);
      }
      return;
    }
  }
}

// The temporary file goes with its handle: it was marked so when made.
OutputFile::~OutputFile() {
  if (fd_ >= 0) _close(fd_);
  discard_temporary();
}

void OutputFile::discard_temporary() {
  unfinished_.reset();
  temporary_.clear();
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (!ok() || committed_) return false;
  while (!bytes.empty()) {
    const unsigned part = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int done = _write(fd_, bytes.data(), part);
    if (done < 0) {
      fail(errno);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

bool OutputFile::seek(std::int64_t offset) {
  if (!seekable()) {
    fail(ESPIPE);
    return false;
  }
  if (_lseeki64(fd_, offset, SEEK_SET) < 0) {
    fail(errno);
    return false;
  }
  return true;
}

// The bytes are on the disk while the file is still marked to go; then,
// with the console's end events held off, the mark is cleared and the
// still-open file takes the name, one call after the other: a program
// ended there by Ctrl+C or its console closed finds the file either still
// marked (it goes) or under its name. On failure the mark is set again.
bool OutputFile::commit() {
  if (!ok() || committed_) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (!temporary_.empty()) {
    if (FlushFileBuffers(handle) == 0) {
      fail(errno_of(GetLastError()));
      return false;
    }
    const EndEventsHeld held;
    if (!delete_on_close(handle, false)) {
      fail(errno_of(GetLastError()));
      return false;
    }
    if (!rename_open_file(handle, destination_)) {
      fail(errno_of(GetLastError()));
      delete_on_close(handle, true);
      return false;
    }
    committed_ = true;
  }
  const int fd = std::exchange(fd_, -1);
  if (_close(fd) != 0 && !committed_) {
    fail(errno);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace velota
