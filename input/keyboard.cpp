#include "input/keyboard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace velota {
namespace {

// The handler's first 154 bytes as the program holds them: jumps to the
// install (0x20) and remove (0x42) entries, the data area, then the three
// routines, the last ending with the interrupt return at 0x99.
constexpr std::array<std::string_view, 6> kHandlerHex = {
    "E91D00E93C00000000000000000000000000000000000000000000000000",
    "00001E31C08ED8BE24000E07BF1400FCA5A58CC38EC0BF2400B85600FAAB",
    "89D8ABFB1FCB1E31C08EC0BF2400BE14000E1FFCFAA5A5FB1FCBFB9C5053",
    "51521E560657E460B401A8807404B400247FD0E088C3B700B0002E031E12",
    "002E8E1E100086E08907E4610C82E661247FE661B020E6205F075E1F5A59",
    "5B589DCF",
};

// Pairs read from the text: two more than it holds, which read as 0.
constexpr int kHexPairs = 156;

constexpr std::int16_t kInstallCode = -1;
constexpr std::int16_t kRemoveCode = -2;
constexpr std::int16_t kLastKeyCode = 128;
constexpr std::int16_t kSpace = 57;

// How long wait_for_key yields between tests: short against a key press,
// long enough that waiting does not keep a core busy.
constexpr Nanoseconds kKeyPollInterval = 50'000'000;

// A hexadecimal pair as the program reads it; an empty (or short) pair
// beyond the text reads as 0.
std::uint8_t hex_value(std::string_view digits) {
  int value = 0;
  for (char ch : digits) {
    int digit = 0;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    value = value * 16 + digit;
  }
  return static_cast<std::uint8_t>(value);
}

void put_word(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0x00FF);
  bytes[at + 1] = static_cast<std::uint8_t>((value & 0xFF00) / 256);
}

}  // namespace

Keyboard::Keyboard(Machine& machine, Failures& failures) : machine_(machine), failures_(failures) {
  put_word(vector9_, 0, kSystemKeyboardVector.offset);
  put_word(vector9_, 2, kSystemKeyboardVector.segment);
}

std::int16_t Keyboard::key_state(std::int16_t code) {
  if (!code_built_) build_code_block();
  // Every byte sent since the last call reaches whoever held vector 9 then.
  deliver_pending();
  if (code == kInstallCode) {
    if (!installed_) {
      call_code_block(kInstallEntry);
      installed_ = true;
    }
    return 0;
  }
  if (code == kRemoveCode) {
    if (installed_) {
      call_code_block(kRemoveEntry);
      installed_ = false;
    }
    return 0;
  }
  if (code < 1 || code > kLastKeyCode) return 0;
  const std::int16_t down = table_[static_cast<std::size_t>(code)];
  machine_.key_entry_read(code);
  return down;
}

void Keyboard::wait_for_space() { wait_for_key(kSpace); }

void Keyboard::wait_for_key(std::int16_t code) {
  machine_.key_wait_begins(code);
  while (key_state(code) == 0) {
    machine_.wait(machine_.now() + kKeyPollInterval, WaitFor::key, code);
  }
}

void Keyboard::give_back() {
  if (installed_) key_state(kRemoveCode);
}

FarAddress Keyboard::keyboard_vector() const {
  return FarAddress{static_cast<std::uint16_t>(vector9_[2] | vector9_[3] << 8),
                    static_cast<std::uint16_t>(vector9_[0] | vector9_[1] << 8)};
}

void Keyboard::deliver_pending() {
  while (const std::optional<std::uint8_t> byte = machine_.keyboard_byte()) deliver(*byte);
}

void Keyboard::deliver(std::uint8_t byte) {
  if (keyboard_vector() != FarAddress{kHandlerCodeSegment, kInterruptEntry}) {
    // The system's own service has it; nothing of the game reads those keys.
    ++bytes_to_system_;
    return;
  }
  // The interrupt routine: no prefix state, every byte stands alone.
  const bool released = (byte & 0x80) != 0;
  const std::size_t entry = released ? byte & 0x7F : byte;
  table_[entry] = released ? 0 : 1;
}

void Keyboard::build_code_block() {
  table_.fill(0);
  block_.assign(kHandlerCodeBytes, 0);
  std::string text;
  for (std::string_view part : kHandlerHex) text += part;
  for (int i = 0; i < kHexPairs; ++i) {
    const std::size_t at = 2 * static_cast<std::size_t>(i);
    const std::string_view pair = at < text.size() ? std::string_view(text).substr(at, 2) : "";
    block_[static_cast<std::size_t>(i)] = hex_value(pair);
  }
  put_word(block_, kTableSegmentAt, kKeyStateTableAddress.segment);
  put_word(block_, kTableOffsetAt, kKeyStateTableAddress.offset);
  code_built_ = true;
}

void Keyboard::call_code_block(int offset) {
  if (offset == kInstallEntry) install_key_handler();
  if (offset == kRemoveEntry) remove_key_handler();
}

void Keyboard::install_key_handler() {
  // Save the vector as it stands, then point it at the interrupt entry.
  std::copy_n(vector9_.begin(), vector9_.size(), block_.begin() + kSavedVectorAt);
  put_word(vector9_, 0, kInterruptEntry);
  put_word(vector9_, 2, kHandlerCodeSegment);
}

void Keyboard::remove_key_handler() {
  std::copy_n(block_.begin() + kSavedVectorAt, vector9_.size(), vector9_.begin());
}

}  // namespace velota
