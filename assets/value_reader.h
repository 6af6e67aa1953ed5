// The value reader of the data files, as a pure function of the bytes: every
// rule of separators, line ends, 0x1A, conversion and rounding lives here.
//
// In short: the file ends at its physical end or at the first 0x1A. A value
// ends at a comma, a blank, a carriage return (which takes a line feed right
// behind it along) or the end. A lone line feed and a tab do not end a value;
// the conversion skips them, so the digits around them join. A line feed
// followed by a carriage return swallows that carriage return. Bytes 0x00
// are dropped wherever they stand, as if the file did not hold them.
//
// The conversion: an optional sign, digits, an optional fraction and an
// optional exponent (E or D); "&H" hexadecimal, "&O" or "&" octal, at most
// 0xFFFF, taken as 16 bits. Characters behind the number are ignored, and
// that includes the type characters %, &, ! and #: "7%" reads as 7 and
// "2.5#" as 2, rounded and range-checked like any other value. Rounding is
// exact on the text (not through a binary fraction), half to even.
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
  // The bytes the reader sees: the file up to its first 0x1A.
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;  // up to the first 0x1A
  std::size_t pos_ = 0;
};

// The conversion of one value's text (the bytes between its start and its
// separator) to a 16-bit integer; the text may hold tabs, line feeds, a
// swallowed carriage return and 0x00 bytes, which it skips.
ReadResult convert_value_text(std::span<const std::uint8_t> text);

}  // namespace velota
