// The text a printed number turns into: a sign character (blank or "-"), the
// digits, and one trailing blank, so that a shorter number printed over a
// longer one leaves no stray digit.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace velota {

namespace {

constexpr int kExpansionDigits = 16;  // the decimal expansion looked at
constexpr int kKeptDigits = 7;        // what a single-precision real shows

// |value| as digits D and exponent e with |value| = D x 10^e, D at most seven
// digits, no trailing zeros (zero gives "0", 0).
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal to_decimal(float magnitude) {
  if (magnitude == 0.0f) return {"0", 0};
  // d.ddddddddddddddde±xx: 16 significant digits. printf, not to_chars:
  // the web's C++ library has no floating-point to_chars; both C libraries
  // print the exact, correctly rounded expansion.
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*e", kExpansionDigits - 1,
                static_cast<double>(magnitude));
  std::string digits;
  const char* p = text.data();
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  int exponent = std::atoi(p + 1);  // of the first digit

  const bool round_up = digits[kKeptDigits] >= '5';
  digits.resize(kKeptDigits);
  if (round_up) {
    int i = kKeptDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');  // 9999999.5 -> 1 and a higher exponent
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  return {digits, exponent - (n - 1)};
}

// Built by appending: GCC 12 misreads "." + std::string at -O3 (-Wrestrict).
std::string fixed_form(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  const int point = d.exponent + n;
  std::string body;
  if (point <= 0) {
    body.push_back('.');
    body.append(static_cast<std::size_t>(-point), '0');
    body.append(d.digits);
  } else if (point < n) {
    body.append(d.digits, 0, static_cast<std::size_t>(point));
    body.push_back('.');
    body.append(d.digits, static_cast<std::size_t>(point));
  } else {
    body.append(d.digits);
    body.append(static_cast<std::size_t>(point - n), '0');
  }
  return body;
}

std::string scientific_form(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  std::string body(1, d.digits[0]);
  if (n > 1) {
    body.push_back('.');
    body.append(d.digits, 1);
  }
  const int exponent = d.exponent + n - 1;
  body.append(exponent < 0 ? "E-" : "E+");
  const std::string magnitude = std::to_string(std::abs(exponent));
  if (magnitude.size() < 2) body.push_back('0');
  body.append(magnitude);
  return body;
}

}  // namespace

std::string format_number(std::int16_t value) {
  const int wide = value;
  std::string text = wide < 0 ? "-" : " ";
  text += std::to_string(std::abs(wide));
  text += ' ';
  return text;
}

std::string format_number(float value) {
  std::string text = value < 0.0f ? "-" : " ";
  const float magnitude = std::fabs(value);
  if (std::isnan(magnitude)) return text + "NaN ";
  if (std::isinf(magnitude)) return text + "Inf ";
  const Decimal d = to_decimal(magnitude);
  const int n = static_cast<int>(d.digits.size());
  const bool fixed = d.exponent >= -7 && d.exponent <= 7 && d.exponent + n <= 7;
  text += fixed ? fixed_form(d) : scientific_form(d);
  text += ' ';
  return text;
}

}  // namespace velota
