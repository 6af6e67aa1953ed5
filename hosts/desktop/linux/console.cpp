/*
 * Writes text to standard output and blocks for a key from either the terminal or the window.
 * Other threads change a counter or a flag and then write a byte to a pipe, which read_key polls
 * beside standard input.
 */
#include "hosts/desktop/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace velota {

namespace {

// Standard input in raw mode for as long as it lives: keys come one by
// one, unechoed. Ctrl+C still raises its signal, which ends the program.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

void drain(int fd) {
  // The pipe is non-blocking, so read fails once it is empty and the loop ends.
  char buffer[64];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

Console::Console()
    : stdin_tty_(isatty(STDIN_FILENO) == 1), stdout_tty_(isatty(STDOUT_FILENO) == 1) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
}

Console::~Console() {
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
}

void Console::write_output(std::string_view bytes) {
  written_.append(bytes);
  // Text still in stdio's buffer has to go out first, as write bypasses it.
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nobody reads the output any more
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool Console::interactive() const { return stdin_tty_ && stdout_tty_; }

void Console::discard_typed_keys() {
  // Only a terminal's queue is flushed; piped input stays to be read.
  if (stdin_tty_) tcflush(STDIN_FILENO, TCIFLUSH);
  keys_seen_ = window_keys_.load();
}

void Console::read_key() {
  std::optional<RawTerminal> raw;
  if (stdin_tty_) raw.emplace(STDIN_FILENO);
  bool stdin_open = true;
  // With keys_seen_ at 3 and window_keys_ at 5 this returns without polling, and the last line
  // sets 5: both presses count as one.
  while (!ended_.load() && window_keys_.load() == keys_seen_) {
    pollfd fds[2] = {{wake_read_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = stdin_open ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Emptied before the loop tests the flags again; as they are set before the byte is written,
    // no wake-up is lost.
    if (fds[0].revents != 0) drain(wake_read_);
    if (count == 2 && fds[1].revents != 0) {
      char key = 0;
      const ssize_t n = read(STDIN_FILENO, &key, 1);
      if (n == 1) break;
      // At end of file poll would report standard input ready again and again, so from then on
      // only the pipe is polled.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) stdin_open = false;
    }
  }
  keys_seen_ = window_keys_.load();
}

void Console::key_in_window() {
  window_keys_.fetch_add(1);
  wake();
}

void Console::end_wait() {
  ended_.store(true);
  wake();
}

void Console::wake() {
  if (wake_write_ < 0) return;
  const char byte = 1;
  // A failed write to a full pipe does no harm: the bytes in it already wake the poll.
  [[maybe_unused]] const ssize_t n = write(wake_write_, &byte, 1);
}

std::string Console::written() const { return written_; }

}  // namespace velota
