// The key-state table and the keyboard handler that keeps it: key_state
// installs (-1), removes (-2) and reads (1..128) it. Bytes from the machine's
// keyboard are decoded one by one as the handler does: a press sets its
// entry, a release (bit 7) clears entry byte AND 0x7F.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velota {

class Machine;
class Failures;

using KeyStateTable = std::array<std::int16_t, 129>;

class Keyboard {
 public:
  Keyboard(Machine& machine, Failures& failures);

  std::int16_t key_state(std::int16_t code);
  // Returns once Space (57) is down.
  void wait_for_space();
  // Takes the handler out, if it is in, so the console gets its keys back
  // (the end of the program, and before the failure prompt).
  void give_back();

  bool handler_code_built() const { return code_built_; }
  bool handler_installed() const { return installed_; }
  const KeyStateTable& table() const { return table_; }
  const std::vector<std::uint8_t>& code_block() const { return block_; }

 private:
  void deliver_pending();
  void build_code_block();
  void call_code_block(int offset);

  Machine& machine_;
  Failures& failures_;
  bool code_built_ = false;
  bool installed_ = false;
  KeyStateTable table_{};
  std::vector<std::uint8_t> block_;  // 258 bytes once built
};

}  // namespace velota
