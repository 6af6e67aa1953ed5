/*
 * Draws strings into the active page cell by cell, moving the cursor kept in DisplayState as it
 * goes. Numbers are formatted first and take the same path as strings. Line ends, whether asked
 * for or forced by a full line, go through end_line, which scrolls once the cursor is at row 24 or
 * below.
 */
#include "platform/text.h"

#include <array>
#include <cstring>

#include "platform/display.h"
#include "platform/failure.h"
#include "platform/font.h"

namespace velota {

namespace {

constexpr int kRows = 25;
constexpr int kScrollRows = 24;  // row 25 lies outside the scroll area
constexpr int kCellWidth = 8;
constexpr std::uint8_t kForeground = 15;
constexpr std::uint8_t kBackground = 0;

// Every glyph row byte as its eight pixels, leftmost (bit 7) first.
using GlyphRow = std::array<std::uint8_t, kCellWidth>;
constexpr std::array<GlyphRow, 256> make_glyph_row_pixels() {
  std::array<GlyphRow, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellWidth; ++x) {
      // For example, 0x81 becomes 15, six zeros, 15.
      table[bits][x] = (bits & (0x80 >> x)) ? kForeground : kBackground;
    }
  }
  return table;
}
constexpr std::array<GlyphRow, 256> kGlyphRowPixels = make_glyph_row_pixels();

// The text grid of the current mode; the text mode of the start has 80
// columns but nothing of it is drawn.
int columns_of(const Display& display) { return display.state().mode == 13 ? 40 : 80; }
int cell_height_of(const Display& display) { return display.state().mode == 13 ? 8 : 14; }

}  // namespace

Text::Text(Display& display, Failures& failures) : display_(display), failures_(failures) {}

void Text::locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > columns_of(display_)) {
    failures_.raise(failure::illegal_function_call);
  }
  DisplayState& state = display_.state();
  state.cursor_row = row;
  state.cursor_column = column;
}

void Text::print_text(std::string_view text, bool line_end) {
  const int columns = columns_of(display_);
  DisplayState& state = display_.state();
  const auto length = static_cast<int>(text.size());
  bool drawn = false;
  // A text that does not fit on the rest of the line starts on the next one.
  if (length > columns - state.cursor_column + 1 && state.cursor_column != 1) {
    end_line();
    drawn = true;
  }
  for (const char c : text) {
    // Wrapping waits for the next character: 80 characters printed from column 1 of an 80-column
    // line leave the cursor at column 81, so filling the line does not scroll by itself.
    if (state.cursor_column > columns) end_line();
    draw_character(static_cast<std::uint8_t>(c));
    ++state.cursor_column;
    drawn = true;
  }
  if (line_end) {
    end_line();
    drawn = true;
  }
  // Reported once, after the whole text and its scrolling are on the page, not per character.
  if (drawn && display_.is_graphics()) display_.active_page_written();
}

void Text::print_integer(std::int16_t value, bool line_end) {
  print_text(format_number(value), line_end);
}

void Text::print_real(float value, bool line_end) { print_text(format_number(value), line_end); }

void Text::draw_character(std::uint8_t code) {
  const int cell_height = cell_height_of(display_);
  const DisplayState& state = display_.state();
  const std::span<std::uint8_t> rows =
      display_.active_rows((state.cursor_row - 1) * cell_height, cell_height);
  if (rows.empty()) return;  // text mode: nothing of it is drawn
  const int stride = display_.width();
  // Cursor positions count from 1 and a pixel takes one byte, so column 3 starts 16 bytes into the
  // row.
  std::uint8_t* cell = rows.data() + (state.cursor_column - 1) * kCellWidth;
  const std::span<const std::uint8_t> glyph = glyph_rows(cell_height, code);
  for (int y = 0; y < cell_height; ++y, cell += stride) {
    std::memcpy(cell, kGlyphRowPixels[glyph[y]].data(), kCellWidth);
  }
}

void Text::end_line() {
  DisplayState& state = display_.state();
  state.cursor_column = 1;
  // locate can put the cursor on row 25; a line end there scrolls rows 1 to 24, leaves row 25 as
  // it is and puts the cursor on row 24.
  if (state.cursor_row < kScrollRows) {
    ++state.cursor_row;
    return;
  }
  scroll();
  state.cursor_row = kScrollRows;
}

void Text::scroll() {
  const int cell_height = cell_height_of(display_);
  const std::span<std::uint8_t> page = display_.active_rows(0, kScrollRows * cell_height);
  if (page.empty()) return;
  const auto text_row_bytes = static_cast<std::size_t>(cell_height) * display_.width();
  // Source and destination overlap, hence memmove; 23 text rows move up and the last is blanked,
  // 14 * 640 = 8960 bytes each in 640x350.
  std::memmove(page.data(), page.data() + text_row_bytes, (kScrollRows - 1) * text_row_bytes);
  std::memset(page.data() + (kScrollRows - 1) * text_row_bytes, kBackground, text_row_bytes);
}

}  // namespace velota
