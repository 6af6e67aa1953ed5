/*
 * Pins down the text format_number gives for 16-bit integers and floats: a minus sign or a blank,
 * the digits, then one blank. Both tests walk a table of values and expected strings and print the
 * value of a failing row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace velota {
namespace {

TEST(FormatNumberTest, IntegersHaveASignCharacterAndATrailingBlank) {
  struct Case {
    std::int16_t value;
    const char* text;
  };
  for (const Case& c : {Case{10, " 10 "}, Case{9, " 9 "}, Case{0, " 0 "}, Case{-3, "-3 "},
                        Case{-32768, "-32768 "}, Case{32767, " 32767 "}}) {
    EXPECT_EQ(format_number(c.value), c.text) << c.value;
  }
}

// Digits are rounded to seven, so 1234567.5 gives 1234568. Fixed form holds while seven digits
// suffice: .0000001 fits, but .00000015 would need eight decimals and becomes 1.5E-07, as
// eight-digit 12345678 becomes 1.234568E+07. A zero before the point is dropped, and minus zero
// gets the blank, not the minus.
TEST(FormatNumberTest, RealsKeepSevenDigitsInFixedOrScientificForm) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c : {
           Case{1250.0f, " 1250 "},
           Case{2500.0f, " 2500 "},
           Case{12.5f, " 12.5 "},
           Case{0.05f, " .05 "},
           Case{0.15f, " .15 "},
           Case{-0.5f, "-.5 "},
           Case{9999999.0f, " 9999999 "},
           Case{1234567.5f, " 1234568 "},
           Case{10000000.0f, " 1E+07 "},
           Case{12345678.0f, " 1.234568E+07 "},
           Case{0.0000001f, " .0000001 "},
           Case{0.00000015f, " 1.5E-07 "},
           // Beyond the table: zero, the carry out of the first digit, the
           // score the game reaches, tiny and huge values.
           Case{0.0f, " 0 "},
           Case{-0.0f, " 0 "},
           Case{9.999999682655225e-23f, " 1E-22 "},  // 9999999|68...: the carry
           Case{2505.0f, " 2505 "},
           Case{-1.0f, "-1 "},
           Case{1.0e-8f, " 1E-08 "},
           Case{3.0e38f, " 3E+38 "},
           Case{1.0e-45f, " 1.401298E-45 "},  // the smallest denormal
           Case{0.1f, " .1 "},
           Case{1.0f / 3.0f, " .3333333 "},
           Case{123.456f, " 123.456 "},
       }) {
    EXPECT_EQ(format_number(c.value), c.text) << c.value;
  }
}

}  // namespace
}  // namespace velota
