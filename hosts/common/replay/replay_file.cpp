#include "hosts/common/replay/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace velota {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// How many names a file is tried under before giving up.
constexpr int kMostNames = 10000;

// The replay in a new file beside `path` under a name no other writer has
// taken (created exclusively), wholly written; its name.
std::optional<std::filesystem::path> write_beside(const std::filesystem::path& path,
                                                  const Replay& replay, std::string* error) {
  const std::string text = write_replay(replay);
  for (int n = 0; n < kMostNames; ++n) {
    // Appended apart: GCC 12 at -O3 warns falsely on "." + std::string.
    std::string suffix(1, '.');
    suffix += std::to_string(n);
    suffix += ".part";
    std::filesystem::path temporary = path;
    temporary += suffix;
    errno = 0;
    File file(std::fopen(temporary.c_str(), "wbx"));
    if (!file && errno == EEXIST) continue;
    if (!file) {
      if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    int why = written ? 0 : errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (why == 0 && !closed) why = errno;
    if (written && closed) return temporary;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (error)
      *error = "cannot write " + path.string() + ": " + std::strerror(why != 0 ? why : EIO);
    return std::nullopt;
  }
  if (error) *error = "cannot write " + path.string() + ": no free temporary name beside it";
  return std::nullopt;
}

// The file open for reading, without waiting on a FIFO or a device, or the
// reason it is not. A kept file must be a regular file and not a link.
int open_replay(const std::filesystem::path& path, ReplaySource source, struct stat& status,
                std::string* error) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                    (source == ReplaySource::kept ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    *error = errno == ELOOP && source == ReplaySource::kept
                 ? std::string("is a link")
                 : "cannot read it: " + std::string(std::strerror(errno));
    return -1;
  }
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular && (source == ReplaySource::kept || S_ISDIR(status.st_mode))) {
    *error = S_ISDIR(status.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    return -1;
  }
  // A pipe named by the user is read as it comes, as any input is.
  if (!regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::optional<Replay> read_replay_file(const std::filesystem::path& path, std::string* error,
                                       ReplaySource source) {
  const std::string named = path.string() + ": ";
  const auto refuse = [&](const std::string& why) {
    if (error) *error = named + why;
    return std::nullopt;
  };
  struct stat status {};
  std::string problem;
  const Descriptor fd(open_replay(path, source, status, &problem));
  if (fd.get() < 0) return refuse(problem);
  std::string text;
  // A regular file's size is known before a byte is read.
  if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > kMostReplayBytes) {
    return refuse("the replay is too large: " + std::to_string(status.st_size) +
                  " bytes, at most " + std::to_string(kMostReplayBytes));
  }
  char block[1 << 14];
  int read_error = 0;
  for (;;) {
    const ssize_t got = ::read(fd.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_error = errno;
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
    // One byte past the limit is enough to refuse it.
    if (text.size() > kMostReplayBytes) break;
  }
  if (read_error != 0) return refuse(std::string("cannot read it: ") + std::strerror(read_error));
  std::string why;
  std::optional<Replay> replay = read_replay(text, &why);
  if (!replay) return refuse(why);
  return replay;
}

bool is_kept_replay_file(const std::filesystem::path& path) {
  struct stat status {};
  std::string problem;
  const Descriptor fd(open_replay(path, ReplaySource::kept, status, &problem));
  if (fd.get() < 0) return false;
  const std::string magic = std::string(kReplayMagic) + ' ';
  std::string first(magic.size(), '\0');
  const ssize_t got = ::read(fd.get(), first.data(), first.size());
  return got == static_cast<ssize_t>(magic.size()) && first == magic;
}

std::optional<std::filesystem::path> add_replay_file(const std::filesystem::path& dir,
                                                     const std::string& base, const Replay& replay,
                                                     std::string* error) {
  const std::filesystem::path first = dir / (base + ".vrec");
  std::string problem;
  const std::optional<std::filesystem::path> temporary = write_beside(first, replay, &problem);
  if (!temporary) {
    if (error) *error = problem;
    return std::nullopt;
  }
  std::error_code link_error;
  std::filesystem::path name;
  for (int n = 1; n <= kMostNames; ++n) {
    name = n == 1 ? first : dir / (base + '-' + std::to_string(n) + ".vrec");
    // A link is made only under a free name: a file of the same name is
    // never replaced, whoever made it a moment before.
    std::filesystem::create_hard_link(*temporary, name, link_error);
    if (link_error != std::errc::file_exists) break;
  }
  std::error_code ignored;
  std::filesystem::remove(*temporary, ignored);
  if (link_error) {
    if (error) *error = "cannot write " + first.string() + ": " + link_error.message();
    return std::nullopt;
  }
  return name;
}

}  // namespace velota
