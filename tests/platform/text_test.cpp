/*
 * Checks how text lands on a simulated display: which pixels a character sets, where the cursor
 * goes, and when a text moves to another row or scrolls the screen. The fixture starts in mode 9
 * with page 1 active and page 0 shown, so most tests draw unseen and read the active page back. A
 * test usually fills the page with colour 3, calls `locate` and a print method, then compares
 * whole cells with patterns built from the font. Failures surface as `ProgramEnd`, and the `shows`
 * counter tells when the shown picture changed.
 */
#include "platform/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "hosts/sim/sim_machine.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "platform/font.h"

namespace velota {
namespace {

class TextTest : public ::testing::Test {
 protected:
  // Member initialisers run before this body, so `shows` is already 0 when the callback is
  // registered, and a show caused by the mode change is counted. Tests that need an exact count
  // therefore compare with a value taken just before.
  TextTest() {
    machine.on_show([this](const ShownPicture&) { ++shows; });
    display.set_screen_mode(9, 1, 0);
  }

  int cell_height() const { return display.state().mode == 13 ? 8 : 14; }
  int active() const { return display.state().active_page; }

  std::uint8_t pixel(int x, int y) const {
    return display.page(active())[static_cast<std::size_t>(y) * display.width() + x];
  }

  // Every pixel of a cell, row by row.
  std::string cell(int row, int column) const {
    std::string pixels;
    for (int y = 0; y < cell_height(); ++y) {
      for (int x = 0; x < 8; ++x) {
        // Rows and columns count from 1, pixels from 0. In mode 9, cell (2, 3) starts at x = 8 * 2
        // = 16 and y = 14 * 1 = 14.
        pixels.push_back(
            static_cast<char>(pixel(8 * (column - 1) + x, cell_height() * (row - 1) + y)));
      }
    }
    return pixels;
  }

  // What a cell holds when `code` was drawn in it: 15 on 0.
  std::string drawn(char code) const {
    // The order must match `cell`: row by row, with bit 0x80 as the leftmost pixel. A glyph row of
    // 0x81 becomes 15, six zeros, 15.
    std::string pixels;
    for (const std::uint8_t bits : glyph_rows(cell_height(), static_cast<std::uint8_t>(code))) {
      for (int x = 0; x < 8; ++x)
        pixels.push_back(static_cast<char>((bits & (0x80 >> x)) ? 15 : 0));
    }
    return pixels;
  }

  // Matches only after `fill_active(3)`; the colour 3 is repeated here. Text is drawn in 15 on 0,
  // so a 3 can't come from a character.
  std::string untouched() const {
    return std::string(static_cast<std::size_t>(8 * cell_height()), 3);
  }

  // Writes page memory directly and does not tell the display about it.
  void fill_active(int colour) {
    std::ranges::fill(display.page(active()), static_cast<std::uint8_t>(colour));
  }

  void expect_cursor(int row, int column) const {
    EXPECT_EQ(display.state().cursor_row, row);
    EXPECT_EQ(display.state().cursor_column, column);
  }

  // The order matters: each object is built from those declared above it.
  SimMachine machine;
  Failures failures{machine};
  Display display{machine, failures};
  Text text{display, failures};
  int shows = 0;
};

TEST_F(TextTest, TheFontsHaveTheirGlyphs) {
  for (int height : {14, 8}) {
    const auto letter = glyph_rows(height, 'A');
    EXPECT_TRUE(std::ranges::any_of(letter, [](std::uint8_t b) { return b != 0; })) << height;
    EXPECT_TRUE(
        std::ranges::all_of(glyph_rows(height, ' '), [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(std::ranges::equal(glyph_rows(height, 'A'), glyph_rows(height, 'B')));
    // Code page 437 beyond ASCII: the full block is solid.
    EXPECT_TRUE(
        std::ranges::all_of(glyph_rows(height, 0xDB), [](std::uint8_t b) { return b == 0xFF; }));
  }
}

TEST_F(TextTest, LocateAcceptsTheGridAndRowTwentyFive) {
  struct Case {
    int mode, row, column;
    bool valid;
  };
  // Row 257 would become 1 if it were cut to a byte, so it shows that the full number is checked.
  // Mode 13 has 40 columns instead of 80 but the same 25 rows.
  for (const Case& c : {Case{9, 1, 1, true}, Case{9, 25, 1, true}, Case{9, 24, 80, true},
                        Case{9, 26, 1, false}, Case{9, 0, 1, false}, Case{9, 1, 81, false},
                        Case{9, 1, 0, false}, Case{9, 257, 1, false}, Case{13, 25, 1, true},
                        Case{13, 1, 40, true}, Case{13, 1, 41, false}, Case{13, 26, 1, false}}) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " (" << c.row << ", " << c.column << ")");
    display.set_screen_mode(c.mode);
    // A planted position that no case asks for, so a refused `locate` can be seen to leave the
    // cursor alone.
    display.state().cursor_row = 3;
    display.state().cursor_column = 4;
    if (c.valid) {
      text.locate(c.row, c.column);
      expect_cursor(c.row, c.column);
    } else {
      EXPECT_THROW(text.locate(c.row, c.column), ProgramEnd);
      EXPECT_THAT(machine.output(), ::testing::HasSubstr("Illegal function call"));
      expect_cursor(3, 4);
    }
  }
}

TEST_F(TextTest, CharactersAreDrawnOpaqueInTheirCells) {
  fill_active(3);
  text.locate(2, 3);
  text.print_text("Hi", false);
  EXPECT_EQ(cell(2, 3), drawn('H'));
  EXPECT_EQ(cell(2, 4), drawn('i'));
  EXPECT_EQ(cell(2, 5), untouched());
  EXPECT_EQ(cell(1, 3), untouched());
  expect_cursor(2, 5);
  EXPECT_EQ(machine.shown().pixels[14 * 640 + 16], 0) << "page 1 is not shown";
}

TEST_F(TextTest, TrailingBlankErasesTheLastDigitOfALongerNumber) {
  // 10 prints as " 10 " in columns 66 to 69, then 9 as " 9 " in 66 to 68. The trailing blank of
  // the second lands on column 68, where the 0 stood.
  for (const std::int16_t lives : {10, 9}) {
    text.locate(23, 60);
    text.print_text("LIVES:", false);
    text.print_integer(lives, true);
  }
  EXPECT_EQ(cell(23, 66), drawn(' '));
  EXPECT_EQ(cell(23, 67), drawn('9'));
  EXPECT_EQ(cell(23, 68), drawn(' ')) << "no stray 0";
  expect_cursor(24, 1);
}

TEST_F(TextTest, ATextThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    int column;
    std::string text;
    int first_row, first_column, end_row, end_column;
  };
  // A text fits when column + length - 1 is at most 80. Six characters at 75 end exactly at 80 and
  // leave the cursor at 81; at 78 they would end at 83, so they start on row 6. The 85 characters
  // exceed a whole row, so they fill row 5 and put five on row 6.
  for (const Case& c : {Case{78, "ABCDEF", 6, 1, 6, 7}, Case{75, "ABCDEF", 5, 75, 5, 81},
                        Case{1, std::string(85, 'x'), 5, 1, 6, 6}, Case{80, "A", 5, 80, 5, 81},
                        Case{79, "AB", 5, 79, 5, 81}, Case{79, "ABC", 6, 1, 6, 4}}) {
    SCOPED_TRACE(testing::Message()
                 << "column " << c.column << ", " << c.text.size() << " characters");
    // Clears what the case before drew, so the first cell can't match through an old character.
    display.clear_screen();
    text.locate(5, c.column);
    text.print_text(c.text, false);
    EXPECT_EQ(cell(c.first_row, c.first_column), drawn(c.text[0]));
    expect_cursor(c.end_row, c.end_column);
  }
}

TEST_F(TextTest, LongTextsWrapAndThePassedLastColumnEndsTheLine) {
  fill_active(3);
  text.locate(5, 1);
  std::string long_text(80, 'a');
  long_text += "bcdef";
  text.print_text(long_text, false);
  EXPECT_EQ(cell(5, 80), drawn('a'));
  EXPECT_EQ(cell(6, 1), drawn('b'));
  EXPECT_EQ(cell(6, 5), drawn('f'));
  EXPECT_EQ(cell(6, 6), untouched());
  // A full row leaves the cursor past the last column; the next character
  // goes to the next row even for a one-character text.
  text.locate(8, 75);
  text.print_text("123456", false);
  expect_cursor(8, 81);
  text.print_text("7", false);
  EXPECT_EQ(cell(9, 1), drawn('7'));
  expect_cursor(9, 2);
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
  fill_active(3);
  text.locate(7, 30);
  text.print_text("", false);
  expect_cursor(7, 30);
  // The line end alone moves the cursor, and still no pixel of the page changes.
  text.print_text("", true);
  expect_cursor(8, 1);
  EXPECT_TRUE(std::ranges::all_of(display.page(1), [](std::uint8_t p) { return p == 3; }));
}

TEST_F(TextTest, LineEndsScrollRowsOneToTwentyFourFromTheBottomRows) {
  struct Case {
    int row;
    bool scrolls;
    int cursor_row;
  };
  for (const Case& c : {Case{23, false, 24}, Case{24, true, 24}, Case{25, true, 24}}) {
    SCOPED_TRACE(testing::Message() << "line end on row " << c.row);
    // Each text row in a colour of its own: row r has colour r % 16.
    for (int r = 1; r <= 25; ++r) display.fill_box(0, 14 * (r - 1), 639, 14 * r - 1, r % 16);
    text.locate(c.row, 10);
    text.print_text("", true);
    expect_cursor(c.cursor_row, 1);
    for (int r = 1; r <= 25; ++r) {
      // Row 25 keeps its colour 9 in every case. When scrolling, row 23 takes 24 % 16 = 8 from the
      // row below it and row 24 is cleared to 0.
      int want = r % 16;
      if (c.scrolls && r <= 23) want = (r + 1) % 16;
      if (c.scrolls && r == 24) want = 0;
      // The first pixel of the top line and the last of the bottom line together catch a scroll
      // that is off by one scan line.
      EXPECT_EQ(pixel(0, 14 * (r - 1)), want) << "top of row " << r;
      EXPECT_EQ(pixel(639, 14 * r - 1), want) << "bottom of row " << r;
    }
  }
}

TEST_F(TextTest, NumbersNeverSplitAcrossRows) {
  text.locate(3, 77);
  // From column 77 only four characters fit, so the whole number moves to row 4: its leading blank
  // in column 1, the 1 in column 2 and the cursor after nine characters at 10.
  text.print_real(1234567.5f, false);  // " 1234568 ", nine characters
  EXPECT_EQ(cell(4, 2), drawn('1'));
  expect_cursor(4, 10);
}

TEST_F(TextTest, PressSpaceCoversTheBottomStripOfTheClosingPicture) {
  display.set_screen_mode(13);
  std::ranges::fill(display.memory13(), 7);
  // Announces the direct fill before `before` is read, so a show it causes isn't counted as the
  // text's.
  display.memory_written();
  const int before = shows;
  text.locate(25, 1);
  text.print_text("press space", false);
  EXPECT_EQ(shows, before + 1) << "the shown page changed";
  expect_cursor(25, 12);
  const ShownPicture& shown = machine.shown();
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t p = shown.pixels[static_cast<std::size_t>(y) * 320 + x];
      // Eleven characters of 8 pixels cover x 0 to 87, and row 25 of 8-line cells covers y 192 to
      // 199.
      if (x <= 87 && y >= 192) {
        EXPECT_TRUE(p == 0 || p == 15) << x << "," << y;
        lit += p == 15;
      } else {
        ASSERT_EQ(p, 7) << x << "," << y;
      }
    }
  }
  // Without this, a strip erased to plain 0 would pass the loop above.
  EXPECT_GT(lit, 20);
  EXPECT_EQ(cell(25, 1), drawn('p'));
  EXPECT_EQ(cell(25, 6), drawn(' '));
}

TEST_F(TextTest, TextModeMovesTheCursorOnly) {
  display.restore_start_mode();
  const int before = shows;
  // Three characters from column 79 would pass column 80, so the call has both an overflow and a
  // line end to handle at the bottom of the screen.
  text.locate(24, 79);
  text.print_text("abc", true);
  expect_cursor(24, 1);
  EXPECT_EQ(shows, before);
}

}  // namespace
}  // namespace velota
