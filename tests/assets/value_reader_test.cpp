/*
 * Feeds texts to ValueReader and compares the integers that come out and the failure that ends the
 * reading. Most tests are tables of Case, which check_cases runs one by one through read_all; they
 * cover separators, decimal rounding, the 16-bit range and the forms that start with an ampersand.
 * The other tests mostly drive a reader directly, to read every 16-bit value in several forms and
 * to look at its state at the end of the bytes. The last one compares whole layouts with each
 * other.
 */
#include "assets/value_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace velota {
namespace {

using ::testing::ElementsAreArray;

// The span only points into the text, so the text must outlive any reader built on it. Passing the
// size keeps 0x00 bytes in view.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every value a file gives, and the failure that stopped the reading.
struct Outcome {
  std::vector<int> values;
  int failure = 0;
};

// Reading stops at the first failure of either kind, so "5,32768,7" gives the value 5 and an
// overflow, and the 7 is not read.
Outcome read_all(std::string_view text) {
  ValueReader reader(bytes_of(text));
  Outcome out;
  // Each read either moves on or fails; the bound only keeps a fault from hanging the test.
  for (std::size_t guard = 0; guard <= text.size() + 1; ++guard) {
    const ReadResult r = reader.read_integer();
    if (r.failure != 0) {
      out.failure = r.failure;
      return out;
    }
    out.values.push_back(r.value);
  }
  ADD_FAILURE() << "the reader did not come to the end of the file";
  return out;
}

constexpr int kPastEnd = failure::input_past_end_of_file;
constexpr int kOverflow = failure::overflow;

struct Case {
  std::string_view name;
  // A literal with 0x00 in it needs the sv suffix; without it the view would end at the first
  // 0x00.
  std::string_view text;
  std::vector<int> values;
  int failure = kPastEnd;  // what the read behind the last value gives
};

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const Outcome out = read_all(c.text);
    EXPECT_THAT(out.values, ElementsAreArray(c.values));
    EXPECT_EQ(out.failure, c.failure);
  }
}

using namespace std::string_view_literals;

TEST(ValueReaderTest, SeparatorsAndLineEnds) {
  // A comma, a CR with its LF, or a run of blanks ends a value, and blanks take a comma or line
  // end behind them along, so "5 , 7" is two values. Otherwise two separators in a row enclose an
  // empty value, read as 0: "5\r\n\r\n7" gives 5, 0, 7. A separator at the very end starts no
  // further value. An LF without a CR before it separates nothing, and it also swallows a CR right
  // behind it.
  check_cases({
      {"comma", "5,7", {5, 7}},
      {"blank", "5 7", {5, 7}},
      {"comma with blanks around it", "5 , 7", {5, 7}},
      {"blanks before a comma", "5   ,7", {5, 7}},
      {"CR LF", "5\r\n7\r\n", {5, 7}},
      {"CR alone", "5\r7", {5, 7}},
      {"blank before the line end", "5 \r\n7", {5, 7}},
      {"LF alone joins the lines", "5\n7\n", {57}},
      {"tab joins", "5\t7", {57}},
      {"LF CR: the CR is swallowed and the digits join", "5\n\r7", {57}},
      {"LF CR LF: both line feeds stay in the text", "5\n\r\n7\r\n", {57}},
      {"blank line", "5\r\n\r\n7", {5, 0, 7}},
      {"two commas", ",,", {0, 0}},
      {"comma at the line end", "5,\r\n7\r\n", {5, 0, 7}},
      {"CR then CR LF", "5\r\r\n7", {5, 0, 7}},
      {"last value without a line end", "5\r\n7", {5, 7}},
      {"comma at the end", "7,", {7}},
      {"blank then another character starts the next value", "5 x,7", {5, 0, 7}},
      {"blank then a line feed starts the next value", "5 \n7", {5, 7}},
      {"leading blanks", "   5", {5}},
      {"empty file", "", {}},
      {"blanks only", "    ", {}},
      {"0x1A ends the file",
       "5\r\n7\x1a"
       "9\r\n",
       {5, 7}},
      {"0x1A right at the start",
       "\x1a"
       "5",
       {}},
      {"0x00 is dropped inside a value",
       "1\0"
       "2\r\n"sv,
       {12}},
      {"0x00 is dropped between CR and LF", "5\r\0\n7"sv, {5, 7}},
      {"0x00 is dropped between LF and CR", "5\n\0\r7"sv, {57}},
      {"0x00 alone is no value", "\0\0"sv, {}},
  });
}

TEST(ValueReaderTest, DecimalConversion) {
  // The exponent is applied before rounding, and halves go to the even neighbour: 25E-1 is 2.5 and
  // gives 2, 150E-2 is 1.5 and also gives 2. The digits must count exactly, since
  // 2.50000000000000000001 held as a double would be 2.5 and round down to 2 instead of up to 3.
  // Tabs and line feeds drop out first, so "1\t2.\t5" is 12.5 and gives 12.
  check_cases({
      {"plus sign", "+7", {7}},
      {"leading zeros", "007", {7}},
      {"rounds down", "7.4", {7}},
      {"rounds up", "7.6", {8}},
      {"half to even, down", "2.5", {2}},
      {"half to even, up", "3.5", {4}},
      {"negative half to even", "-2.5,-3.5", {-2, -4}},
      {"just above a half", "2.5000001", {3}},
      {"just below a half", "0.4999999999", {0}},
      {"a half decided by a digit far behind", "2.50000000000000000001", {3}},
      {"fraction alone", ".5,.51,.", {0, 1, 0}},
      {"exponent E", "1E3", {1000}},
      {"exponent D", "1D2", {100}},
      {"lower-case exponent letters", "1e3,1d2", {1000, 100}},
      {"exponent with signs", "1E+2,150E-2,25E-1", {100, 2, 2}},
      {"exponent without digits", "1E,1E+", {1, 1}},
      {"huge negative exponent", "1E-999999999999", {0}},
      {"zero with a huge exponent", "0E999999999999", {0}},
      {"digits moved by the exponent", "0.0032767E7,0.0000032767E7,100000E-1", {32767, 33, 10000}},
      {"long run of zeros", "0000000000000000000000000000000000000000005", {5}},
      {"many digits brought down", "10000000000000000000000000000000000000E-37", {1}},
      {"junk behind the number", "12abc", {12}},
      {"a second point is junk", "1.5.3", {2}},
      {"no digits", "-,+,E5,+-5,abc", {0, 0, 0, 0, 0}},
      {"minus zero", "-0", {0}},
      {"tabs and line feeds inside a number", "1\t2.\t5,-\n5,1E\t3,\t\t7", {12, -5, 1000, 7}},
      {"type characters are ignored", "7%,7&,7!,7#,2.5#,7.6!", {7, 7, 7, 7, 2, 8}},
  });
}

TEST(ValueReaderTest, RangeOfSixteenBits) {
  // The range is checked after rounding. So -32768.5 goes to the even -32768 and fits, while
  // 32767.5 goes to the even 32768 and overflows.
  check_cases({
      {"largest", "32767", {32767}},
      {"smallest", "-32768", {-32768}},
      {"one above", "5,32768,7", {5}, kOverflow},
      {"one below", "-32769", {}, kOverflow},
      {"rounded into range", "32767.4,-32768.5", {32767, -32768}},
      {"rounded out of range", "32767.5", {}, kOverflow},
      {"rounded below the range", "-32768.6", {}, kOverflow},
      {"six digits", "100000", {}, kOverflow},
      {"by the exponent", "1E5", {}, kOverflow},
      {"leading zeros keep it in range", "000000032767", {32767}},
  });
}

TEST(ValueReaderTest, OtherBases) {
  // The digits form an unsigned word that is then read as signed: &HFFFF is 65535 and gives -1.
  // Overflow goes by the value, not by the number of digits, so &H0000FFFF fits and &H10000 does
  // not. A digit outside the base ends the number: &19 is octal 1.
  check_cases({
      {"hex all ones", "&HFFFF", {-1}},
      {"hex sign bit", "&H8000", {-32768}},
      {"hex lower case", "&hff,&HaB", {255, 171}},
      {"hex leading zeros", "&H0000FFFF", {-1}},
      {"octal", "&O17,&o17", {15, 15}},
      {"ampersand alone is octal", "&17", {15}},
      {"octal stops at 8 and 9", "&19,&8", {1, 0}},
      {"no digits", "&,&H,&O,&Hx", {0, 0, 0, 0}},
      {"largest octal", "&O177777", {-1}},
      {"hex too large", "&H10000", {}, kOverflow},
      {"octal too large", "&O200000", {}, kOverflow},
      {"type character behind", "&HFFFF&", {-1}},
      {"a sign before the ampersand is no number", "-&H5", {0}},
      {"tabs inside", "&H\tF\tF", {255}},
  });
}

// The files' own form takes a short way through the reader; every word must
// read the same in that form and in forms that go the long way.
TEST(ValueReaderTest, EveryWordReadsBackInEachForm) {
  // All 65536 words go into one text for one reader, so a read that takes a byte too many or too
  // few upsets the values behind it. In the fourth form the LF swallows the first CR, and the CR
  // LF behind them ends the value.
  for (const char* form : {"%d\r\n", "\t%d,", "%d.0 ", "%d\n\r\r\n", "%dE0"}) {
    SCOPED_TRACE(form);
    std::string text;
    for (int w = -32768; w <= 32767; ++w) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, form, w);
      text += buffer;
      // This form has no separator of its own; without the line end all the numbers would run
      // together.
      if (std::string_view(form) == "%dE0") text += "\r\n";
    }
    ValueReader reader(bytes_of(text));
    for (int w = -32768; w <= 32767; ++w) {
      const ReadResult r = reader.read_integer();
      // ASSERT ends the test at the first wrong word, where EXPECT could report thousands.
      ASSERT_EQ(r.failure, 0) << w;
      ASSERT_EQ(r.value, w);
    }
    EXPECT_EQ(reader.read_integer().failure, kPastEnd);
  }
}

TEST(ValueReaderTest, PastTheEndStaysPastTheEnd) {
  ValueReader reader(bytes_of("5"));
  EXPECT_EQ(reader.read_integer().value, 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.read_integer().failure, kPastEnd);
}

TEST(ValueReaderTest, NoBytesAtAllArePastTheEnd) {
  // Unlike the span of an empty literal, this one holds a null pointer, so the reader must fail
  // without touching a byte.
  ValueReader reader(std::span<const std::uint8_t>{});
  EXPECT_EQ(reader.read_integer().failure, kPastEnd);
}

TEST(ValueReaderTest, NothingBehindTheFirst0x1AIsSeen) {
  // The literal is in two parts because a hex escape takes in every hex digit behind it, and the 3
  // and 4 would become part of it.
  ValueReader reader(
      bytes_of("12\x1a"
               "34"));
  // bytes() ends before the 0x1A, so 2 of the 5 bytes remain, and position() reaches 2 once they
  // are read.
  EXPECT_EQ(reader.bytes().size(), 2u);
  EXPECT_EQ(reader.read_integer().value, 12);
  EXPECT_EQ(reader.position(), 2u);
}

// The colour file's two layouts: 768 values on one line, or one a line.
TEST(ValueReaderTest, ColourFileLayoutsReadTheSame) {
  std::string one_line, by_commas_and_blanks, one_per_line;
  for (int i = 0; i < 768; ++i) {
    // Gives 0, 7, 14 and so on, through all of 0 to 63 before repeating; neighbours always differ,
    // so a lost or doubled value shows.
    const std::string v = std::to_string((i * 7) % 64);
    one_line += v + (i < 767 ? "," : "\r\n");
    // Mixes three separators in turn, so the text starts "0, 7 14\r\n".
    by_commas_and_blanks += v + (i % 3 == 2 ? "\r\n" : i % 3 == 1 ? " " : ", ");
    one_per_line += v + "\r\n";
  }
  const Outcome a = read_all(one_line);
  // The count is pinned first, so that the comparisons below cannot pass on lists that are all cut
  // short alike.
  ASSERT_EQ(a.values.size(), 768u);
  EXPECT_EQ(read_all(by_commas_and_blanks).values, a.values);
  EXPECT_EQ(read_all(one_per_line).values, a.values);
}

}  // namespace
}  // namespace velota
