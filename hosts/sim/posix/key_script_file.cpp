#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hosts/sim/bad_input.h"
#include "hosts/sim/key_script.h"

namespace velota::sim {

namespace {

// The rest of the file, refused once it passes the limit.
template <typename Fail>
std::string read_rest(int fd, std::string text, const Fail& fail) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw fail(std::strerror(errno));
    if (got == 0) return text;
    if (text.size() + static_cast<std::size_t>(got) > kMostKeyScriptBytes) {
      throw fail("larger than the " + std::to_string(kMostKeyScriptBytes >> 20) +
                 " MiB a key script may hold");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string read_key_script_text(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& why) {
    return FileFailure("--keys: cannot read " + path.string() + ": " + why);
  };
  // Not blocking, so that opening a FIFO does not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw fail(std::strerror(errno));
  const struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) throw fail(std::strerror(errno));
  const bool pipe = S_ISFIFO(st.st_mode);
  if (!S_ISREG(st.st_mode) && !pipe) throw fail("not a regular file or a pipe");
  std::string text;
  if (pipe) {
    // With no writer a read ends at once; with one, it would have to wait.
    char first = 0;
    const ssize_t got = read(fd, &first, 1);
    if (got == 0) throw fail("a pipe with nothing in it and no writer");
    if (got < 0 && errno != EAGAIN) throw fail(std::strerror(errno));
    if (got == 1) text += first;
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) throw fail(std::strerror(errno));
  return read_rest(fd, std::move(text), fail);
}

}  // namespace velota::sim
