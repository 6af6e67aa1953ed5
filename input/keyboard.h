// The key-state table and the keyboard handler that keeps it: key_state
// installs (-1), removes (-2) and reads (1..128) it. Bytes from the machine's
// keyboard are decoded one by one as the handler does: a press sets its
// entry, a release (bit 7) clears entry byte AND 0x7F.
//
// The handler's code block is built byte for byte as a PC would run it, but
// this machine has no real mode, so the block is never executed: its install
// and remove entries are carried out by this class on a model of the
// interrupt-9 vector, and the interrupt routine's work (one table entry per
// keyboard byte) is done as the bytes are drained at each key_state call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velota {

class Machine;
class Failures;

using KeyStateTable = std::array<std::int16_t, 129>;

struct FarAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const FarAddress&, const FarAddress&) = default;
};

// Made-up real-mode addresses (there is no real memory behind them): where the
// table's entry 0 lives (written into the block at 0x10..0x13), the
// paragraph-aligned segment that holds the block, and the system's keyboard
// service that the interrupt-9 vector holds before the handler goes in.
inline constexpr FarAddress kKeyStateTableAddress{0x1B7E, 0x0A3C};
inline constexpr std::uint16_t kHandlerCodeSegment = 0x1C41;
inline constexpr FarAddress kSystemKeyboardVector{0xF000, 0xE987};

// Offsets within the handler's code block.
inline constexpr std::size_t kHandlerCodeBytes = 258;
inline constexpr std::uint16_t kInstallEntry = 0x00;
inline constexpr std::uint16_t kRemoveEntry = 0x03;
inline constexpr std::uint16_t kTableSegmentAt = 0x10;
inline constexpr std::uint16_t kTableOffsetAt = 0x12;
inline constexpr std::uint16_t kSavedVectorAt = 0x14;
inline constexpr std::uint16_t kInterruptEntry = 0x56;

class Keyboard {
 public:
  Keyboard(Machine& machine, Failures& failures);

  std::int16_t key_state(std::int16_t code);
  // Returns once the key `code` is down, testing key_state(code) again and
  // again and yielding between the tests; it may still be held when this
  // returns.
  void wait_for_key(std::int16_t code);
  // wait_for_key for Space (57).
  void wait_for_space();
  // Takes the handler out, if it is in, so the console gets its keys back
  // (the end of the program, and before the failure prompt).
  void give_back();

  bool handler_code_built() const { return code_built_; }
  bool handler_installed() const { return installed_; }
  const KeyStateTable& table() const { return table_; }
  const std::vector<std::uint8_t>& code_block() const { return block_; }
  // The interrupt-9 vector as it stands (the system's service, or the handler).
  FarAddress keyboard_vector() const;
  // Keyboard bytes the system's own service received (the handler was out).
  long bytes_to_system() const { return bytes_to_system_; }

 private:
  void deliver_pending();
  void deliver(std::uint8_t byte);
  void build_code_block();
  void call_code_block(int offset);
  void install_key_handler();
  void remove_key_handler();

  Machine& machine_;
  [[maybe_unused]] Failures& failures_;  // the block cannot run short of memory here
  bool code_built_ = false;
  bool installed_ = false;
  KeyStateTable table_{};
  std::vector<std::uint8_t> block_;  // 258 bytes once built
  // Interrupt vector 9 as the low memory holds it: offset word, segment word.
  std::array<std::uint8_t, 4> vector9_{};
  long bytes_to_system_ = 0;
};

}  // namespace velota
