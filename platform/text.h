// Text on the graphics pages: an 80x25 grid of 8x14 cells in 640x350, 40x25
// of 8x8 in 320x200; characters drawn opaque, colour 15 on 0, on the active
// page. The cursor lives in DisplayState.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velota {

class Display;
class Failures;

std::string format_number(std::int16_t value);
std::string format_number(float value);

class Text {
 public:
  Text(Display& display, Failures& failures);

  void locate(int row, int column);
  void print_text(std::string_view text, bool line_end);
  void print_integer(std::int16_t value, bool line_end);
  void print_real(float value, bool line_end);

 private:
  void draw_character(std::uint8_t code);  // in the cell at the cursor
  void end_line();
  void scroll();  // rows 1..24 up by one text row, row 24 blank

  Display& display_;
  Failures& failures_;
};

}  // namespace velota
