#include "assets/value_reader.h"

#include <array>
#include <cstring>

#include "platform/failure.h"

namespace velota {

namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kComma = ',';
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kEndOfFile = 0x1A;

constexpr bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Characters the conversion does not see: dropped nulls, tabs, line feeds
// and the carriage return a line feed swallowed (any other carriage return
// ends the value, so it never reaches the text).
constexpr bool invisible_to_conversion(std::uint8_t c) {
  return c == 0 || c == kTab || c == kLineFeed || c == kCarriageReturn;
}

// The text of one value, seen through the conversion's eyes.
class TextCursor {
 public:
  explicit TextCursor(std::span<const std::uint8_t> text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  // The next visible character, or -1 at the end of the text.
  int peek() {
    while (p_ != end_ && invisible_to_conversion(*p_)) ++p_;
    return p_ == end_ ? -1 : *p_;
  }
  void advance() { ++p_; }  // only after peek() gave a character

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

constexpr ReadResult overflow() { return {0, failure::overflow}; }

ReadResult convert_radix(TextCursor& text) {
  int base = 8;
  const int letter = text.peek();
  if (letter == 'H' || letter == 'h') {
    base = 16;
    text.advance();
  } else if (letter == 'O' || letter == 'o') {
    text.advance();
  }
  std::uint32_t value = 0;
  for (;;) {
    const int c = text.peek();
    int digit;
    if (c >= '0' && c <= '7') {
      digit = c - '0';
    } else if (base == 16 && (c == '8' || c == '9')) {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFF) return overflow();
    text.advance();
  }
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(value)), 0};
}

// Decimal numbers are kept as their first significant digits, a flag for any
// nonzero digit behind those, and the place of the decimal point: value =
// 0.d1 d2 d3 ... x 10^point. Every value that fits in 16 bits has at most
// five integer digits, and rounding needs one digit more plus the flag, so
// eight digits decide every case exactly, whatever the length of the text.
class DecimalNumber {
 public:
  void add_integer_digit(int d) {
    if (significant_ == 0 && d == 0) return;  // leading zero
    add_significant(d);
    point_ = saturated(point_ + 1);
  }
  void add_fraction_digit(int d) {
    if (significant_ == 0 && d == 0) {
      point_ = saturated(point_ - 1);
      return;
    }
    add_significant(d);
  }
  void shift(std::int64_t exponent) { point_ = saturated(point_ + exponent); }

  ReadResult rounded(bool negative) const {
    if (significant_ == 0) return {0, 0};
    if (point_ > 5) return overflow();  // at least 100000
    std::int32_t integer = 0;
    for (std::int64_t i = 0; i < point_; ++i) integer = integer * 10 + digit_at(i);
    if (point_ >= 0) {
      const int next = digit_at(point_);
      bool rest_nonzero = more_nonzero_;
      for (std::int64_t i = point_ + 1; i < kKept; ++i) rest_nonzero |= digit_at(i) != 0;
      if (next > 5 || (next == 5 && (rest_nonzero || integer % 2 == 1))) ++integer;
    }
    // Below 0.1 when point_ < 0: rounds to zero.
    if (integer > (negative ? 32768 : 32767)) return overflow();
    return {static_cast<std::int16_t>(negative ? -integer : integer), 0};
  }

 private:
  static constexpr int kKept = 8;
  static constexpr std::int64_t kLimit = 1'000'000'000;  // far beyond any value that fits

  static std::int64_t saturated(std::int64_t v) {
    return v > kLimit ? kLimit : v < -kLimit ? -kLimit : v;
  }

  void add_significant(int d) {
    if (significant_ < kKept) {
      digits_[significant_++] = static_cast<std::uint8_t>(d);
    } else if (d != 0) {
      more_nonzero_ = true;
    }
  }
  int digit_at(std::int64_t i) const { return i < significant_ ? digits_[i] : 0; }

  std::array<std::uint8_t, kKept> digits_{};
  int significant_ = 0;
  bool more_nonzero_ = false;
  std::int64_t point_ = 0;
};

ReadResult convert_decimal(TextCursor& text) {
  bool negative = false;
  int c = text.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    text.advance();
    c = text.peek();
  }
  DecimalNumber number;
  bool any_digit = false;
  for (; c >= 0 && is_digit(static_cast<std::uint8_t>(c)); c = text.peek()) {
    number.add_integer_digit(c - '0');
    any_digit = true;
    text.advance();
  }
  if (c == '.') {
    text.advance();
    for (c = text.peek(); c >= 0 && is_digit(static_cast<std::uint8_t>(c)); c = text.peek()) {
      number.add_fraction_digit(c - '0');
      any_digit = true;
      text.advance();
    }
  }
  if (!any_digit) return {0, 0};
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    text.advance();
    bool exponent_negative = false;
    c = text.peek();
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      text.advance();
      c = text.peek();
    }
    std::int64_t exponent = 0;
    for (; c >= 0 && is_digit(static_cast<std::uint8_t>(c)); c = text.peek()) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
      text.advance();
    }
    number.shift(exponent_negative ? -exponent : exponent);
  }
  return number.rounded(negative);
}

}  // namespace

ReadResult convert_value_text(std::span<const std::uint8_t> text) {
  TextCursor cursor(text);
  if (cursor.peek() == '&') {
    cursor.advance();
    return convert_radix(cursor);
  }
  return convert_decimal(cursor);
}

ValueReader::ValueReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  if (bytes.empty()) return;  // memchr must not see the null pointer of an empty span
  if (const void* eof = std::memchr(bytes.data(), kEndOfFile, bytes.size())) {
    bytes_ =
        bytes.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(eof) - bytes.data()));
  }
}

ReadResult ValueReader::read_integer() {
  const std::uint8_t* const b = bytes_.data();
  const std::size_t n = bytes_.size();
  std::size_t p = pos_;

  auto skip_nulls = [&] {
    while (p < n && b[p] == 0) ++p;
  };
  // A carriage return has been taken: a line feed right behind it goes too.
  auto take_line_feed = [&] {
    skip_nulls();
    if (p < n && b[p] == kLineFeed) ++p;
  };
  // Behind a value that ended at a blank: further blanks, then one comma or
  // one line end.
  auto take_separator_after_blank = [&] {
    while (p < n && (b[p] == kBlank || b[p] == 0)) ++p;
    if (p == n) return;
    if (b[p] == kComma) {
      ++p;
    } else if (b[p] == kCarriageReturn) {
      ++p;
      take_line_feed();
    }
  };

  while (p < n && (b[p] == kBlank || b[p] == 0)) ++p;
  if (p == n) {
    pos_ = p;
    return {0, failure::input_past_end_of_file};
  }

  // The files' own form, "-123" and a separator, without going through the
  // general conversion.
  {
    std::size_t q = p;
    const bool negative = b[q] == '-';
    if (negative) ++q;
    const std::size_t first_digit = q;
    std::uint32_t value = 0;
    while (q < n && q - first_digit < 6 && is_digit(b[q])) value = value * 10 + (b[q++] - '0');
    const std::size_t digits = q - first_digit;
    if (digits >= 1 && digits <= 5 && value <= 32767u + (negative ? 1u : 0u) &&
        (q == n || b[q] == kCarriageReturn || b[q] == kComma || b[q] == kBlank)) {
      p = q;
      if (p < n) {
        const std::uint8_t separator = b[p++];
        if (separator == kCarriageReturn) {
          take_line_feed();
        } else if (separator == kBlank) {
          take_separator_after_blank();
        }
      }
      pos_ = p;
      const auto magnitude = static_cast<std::int32_t>(value);
      const std::int32_t signed_value = negative ? -magnitude : magnitude;
      return {static_cast<std::int16_t>(signed_value), 0};
    }
  }

  const std::size_t start = p;
  std::size_t end;
  for (;;) {
    if (p == n) {
      end = p;
      break;
    }
    const std::uint8_t c = b[p];
    if (c == kComma) {
      end = p++;
      break;
    }
    if (c == kBlank) {
      end = p++;
      take_separator_after_blank();
      break;
    }
    if (c == kCarriageReturn) {
      end = p++;
      take_line_feed();
      break;
    }
    ++p;
    if (c == kLineFeed) {
      // Stays in the text; a carriage return right behind it is swallowed.
      skip_nulls();
      if (p < n && b[p] == kCarriageReturn) ++p;
    }
  }
  pos_ = p;
  return convert_value_text(bytes_.subspan(start, end - start));
}

}  // namespace velota
