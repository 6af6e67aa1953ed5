// The value reader of the data files, as a pure function of the bytes: every
// rule of separators, line ends, 0x1A, conversion and rounding lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velota {

struct ReadResult {
  std::int16_t value = 0;
  int failure = 0;  // 0, or the failure number ("Overflow", "Input past end of file")
};

class ValueReader {
 public:
  explicit ValueReader(std::span<const std::uint8_t> bytes);
  ReadResult read_integer();
  std::size_t position() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;  // up to the first 0x1A
  std::size_t pos_ = 0;
};

}  // namespace velota
