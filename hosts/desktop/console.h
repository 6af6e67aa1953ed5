// The terminal the program was started from: standard output for the
// failure report, and the key that ends the failure prompt, read raw and
// without echo when standard input is a terminal. The prompt also ends on a
// key pressed in the window, or when the program must end: both wake it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace velota {

class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes all of it at once and flushes; also keeps it (see written()).
  void write_output(std::string_view bytes);
  bool interactive() const;
  void discard_typed_keys();
  // Returns after a key at the terminal, a key_in_window(), or end_wait().
  void read_key();

  // Any thread.
  void key_in_window();
  void end_wait();

  // Everything written to standard output so far.
  std::string written() const;
  bool output_is_terminal() const { return stdout_tty_; }

 private:
  void wake();

  bool stdin_tty_ = false;
  bool stdout_tty_ = false;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::atomic<std::uint64_t> window_keys_{0};
  std::uint64_t keys_seen_ = 0;  // window keys before the prompt began
  std::atomic<bool> ended_{false};
  std::string written_;  // game thread only
};

}  // namespace velota
