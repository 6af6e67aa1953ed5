// Reads every value of an input taken as a data file, and checks what must
// hold whatever the bytes: only "Overflow" and "Input past end of file" come
// out, every read moves on, the end is the end of the seen bytes, and bytes
// 0x00 change nothing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "assets/value_reader.h"
#include "platform/failure.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// The decimal conversion worked out a second way, through the C library,
// for the texts where that way is exact: at most 15 significant digits and a
// small exponent, so that no rounded binary value lies near a half. Returns
// false when the text is not such a number.
bool convert_through_strtod(std::span<const std::uint8_t> text, velota::ReadResult& out) {
  std::string visible;
  for (std::uint8_t c : text) {
    if (c != 0 && c != '\t' && c != '\n' && c != '\r') visible += static_cast<char>(c);
  }
  std::size_t i = 0;
  std::string number;
  if (i < visible.size() && (visible[i] == '+' || visible[i] == '-')) number += visible[i++];
  int digits = 0;
  int significant = 0;
  const auto take_digits = [&] {
    while (i < visible.size() && visible[i] >= '0' && visible[i] <= '9') {
      if (significant > 0 || visible[i] != '0') ++significant;
      ++digits;
      number += visible[i++];
    }
  };
  take_digits();
  if (i < visible.size() && visible[i] == '.') {
    number += visible[i++];
    take_digits();
  }
  if (digits == 0 || significant > 15 || digits > 40) return false;
  if (i < visible.size() && std::string_view("EeDd").find(visible[i]) != std::string_view::npos) {
    ++i;
    std::string exponent = "e";
    if (i < visible.size() && (visible[i] == '+' || visible[i] == '-')) exponent += visible[i++];
    int exponent_digits = 0;
    while (i < visible.size() && visible[i] >= '0' && visible[i] <= '9') {
      exponent += visible[i++];
      if (++exponent_digits > 2) return false;
    }
    if (exponent_digits > 0) number += exponent;
  }
  const double rounded = std::nearbyint(std::strtod(number.c_str(), nullptr));
  if (rounded < -32768.0 || rounded > 32767.0) {
    out = {0, velota::failure::overflow};
  } else {
    out = {static_cast<std::int16_t>(rounded), 0};
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velota::ReadResult;
  using velota::ValueReader;
  namespace failure = velota::failure;

  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<std::uint8_t> without_nulls;
  std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(without_nulls),
               [](std::uint8_t b) { return b != 0; });

  ValueReader reader(bytes);
  ValueReader same_without_nulls(without_nulls);
  check(reader.bytes().size() <= size);
  for (std::size_t reads = 0;; ++reads) {
    check(reads <= size + 1);
    const std::size_t before = reader.position();
    const ReadResult result = reader.read_integer();
    const ReadResult expected = same_without_nulls.read_integer();
    check(result.value == expected.value && result.failure == expected.failure);
    check(reader.position() <= reader.bytes().size());
    if (result.failure == failure::input_past_end_of_file) {
      check(reader.position() == reader.bytes().size());
      check(result.value == 0);
      check(reader.read_integer().failure == failure::input_past_end_of_file);
      break;
    }
    check(result.failure == 0 || result.failure == failure::overflow);
    check(reader.position() > before);
  }

  // The conversion alone, over the whole input as one text.
  const ReadResult converted = velota::convert_value_text(bytes);
  check(converted.failure == 0 || converted.failure == failure::overflow);
  check(converted.failure == 0 || converted.value == 0);
  velota::ReadResult through_strtod;
  if (!bytes.empty() && bytes[0] != '&' && convert_through_strtod(bytes, through_strtod)) {
    check(converted.value == through_strtod.value && converted.failure == through_strtod.failure);
  }
  return 0;
}
