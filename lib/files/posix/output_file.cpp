#include "lib/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

namespace velota {

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinks = 40;               // as the system's own limit on a chain of links
constexpr std::size_t kMostNameBytes = 200;  // of the name inside a temporary name
constexpr int kMostTries = 100;

// Where the bytes go.
struct Target {
  enum class Way { replace, in_place, descriptor, refused } way = Way::refused;
  fs::path destination;        // replace: the regular file's name (it may not exist yet)
  std::optional<mode_t> mode;  // replace: the permissions of the file replaced
  int descriptor = -1;         // descriptor: this process's own open file
  int error_number = 0;        // refused: why
};

// The process's own descriptor that `directory` / `name` is a link to, if
// it is one (/dev/stdout, /dev/fd/1, /proc/self/fd/1): those are written
// through the descriptor, so that what the shell opened (a pipe, a file
// opened to append) gets the bytes where it expects them.
std::optional<int> own_descriptor(const fs::path& link) {
  std::error_code error;
  const fs::path parent = link.has_parent_path() ? link.parent_path() : fs::path(".");
  const fs::path directory = fs::canonical(parent, error);
  if (error) return std::nullopt;
  const fs::path own = fs::path("/proc") / std::to_string(getpid()) / "fd";
  if (directory != own) return std::nullopt;
  const std::string name = link.filename().string();
  int fd = -1;
  const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), fd);
  if (failed != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return fd;
}

bool under_proc(const fs::path& link) {
  std::error_code error;
  const fs::path parent = link.has_parent_path() ? link.parent_path() : fs::path(".");
  const fs::path directory = fs::canonical(parent, error);
  if (error) return false;
  const auto first = ++directory.begin();
  return first != directory.end() && *first == "proc";
}

Target target_of(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return {Target::Way::replace, current, std::nullopt, -1, 0};
      return {Target::Way::refused, {}, std::nullopt, -1, errno};
    }
    if (S_ISREG(st.st_mode)) {
      return {Target::Way::replace, current, st.st_mode & 07777, -1, 0};
    }
    if (!S_ISLNK(st.st_mode)) return {Target::Way::in_place, current, std::nullopt, -1, 0};
    if (const std::optional<int> fd = own_descriptor(current)) {
      return {Target::Way::descriptor, current, std::nullopt, *fd, 0};
    }
    // The descriptors of other processes, and whatever else lives in /proc,
    // are no files to put a temporary file beside.
    if (under_proc(current)) return {Target::Way::in_place, current, std::nullopt, -1, 0};
    std::error_code error;
    const fs::path leads_to = fs::read_symlink(current, error);
    if (error) return {Target::Way::refused, {}, std::nullopt, -1, error.value()};
    current = leads_to.is_absolute() ? leads_to : current.parent_path() / leads_to;
  }
  return {Target::Way::refused, {}, std::nullopt, -1, ELOOP};
}

// A fresh name beside `destination`, created and opened.
int open_temporary(const fs::path& destination, fs::path& name) {
  static unsigned counter = 0;
  const std::string base = destination.filename().string().substr(0, kMostNameBytes);
  for (int attempt = 0; attempt < kMostTries; ++attempt) {
    name = destination.parent_path() /
           ("." + base + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp");
    // 0666 less the umask, as the file would have got without us.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A name beside `destination` that nothing else uses, created and opened.
// The end signals wait while it is made and registered, so that none finds
// a file that the registry does not know yet.
int create_temporary(const fs::path& destination, fs::path& name,
                     std::optional<UnfinishedFile>& unfinished) {
  sigset_t end_signals;
  sigset_t before;
  sigemptyset(&end_signals);
  sigaddset(&end_signals, SIGTERM);
  sigaddset(&end_signals, SIGINT);
  sigaddset(&end_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &end_signals, &before);
  const int fd = open_temporary(destination, name);
  const int error_number = errno;
  if (fd >= 0) {
    std::error_code error;
    const fs::path whole = fs::absolute(name, error);  // the handler must not depend on the cwd
    unfinished.emplace(error ? name.c_str() : whole.c_str());
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error_number;
  return fd;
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
    case Target::Way::descriptor:
      fd_ = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
      if (fd_ < 0) fail(errno);
      return;
    case Target::Way::in_place:
      // No O_CREAT: the name holds something already, and no O_TRUNC, which
      // means nothing to a device or a FIFO.
      fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) fail(errno);
      return;
    case Target::Way::replace:
      destination_ = target.destination;
      fd_ = create_temporary(destination_, temporary_, unfinished_);
      if (fd_ < 0) {
        const int error_number = errno;
        temporary_.clear();
        fail(error_number);
        return;
      }
      if (target.mode && fchmod(fd_, *target.mode) != 0) fail(errno);
      return;
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  discard_temporary();
}

void OutputFile::discard_temporary() {
  if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
  unfinished_.reset();
  temporary_.clear();
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (!ok() || committed_) return false;
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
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
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    fail(errno);
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (!ok() || committed_) return false;
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) {
    fail(errno);
    return false;
  }
  if (!temporary_.empty() && rename(temporary_.c_str(), destination_.c_str()) != 0) {
    fail(errno);
    return false;
  }
  unfinished_.reset();
  committed_ = true;
  return true;
}

}  // namespace velota
