// The paged 16-colour display (640x350, two pages), the 320x200 256-colour
// mode with its 64 KiB display memory and colour table, and the text mode the
// program starts in. Every failure here is failure 5, raised before anything
// changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/decoded_pictures.h"
#include "platform/machine.h"
#include "platform/row_set.h"

namespace velota {

class Failures;

enum class PutMode : std::int16_t { Or = 0, And = 1, CopyInverted = 2, Copy = 3, Xor = 4 };

using DacColour = std::array<std::uint8_t, 3>;  // red, green, blue, 6 bits each
using ColourTable = std::array<DacColour, 256>;

// A 6-bit colour-table component widened to 8 bits.
constexpr std::uint8_t widen6(int c) { return static_cast<std::uint8_t>((c * 255 + 31) / 63); }
constexpr Rgb dac_rgb(const DacColour& c) { return {widen6(c[0]), widen6(c[1]), widen6(c[2])}; }

// The 6-bit EGA palette value: bits 0..2 blue/green/red at two thirds,
// bits 3..5 blue/green/red at one third.
using ColourValue = std::uint8_t;
constexpr DacColour colour_value_dac(ColourValue value) {
  const auto level = [value](int two_thirds_bit) {
    return static_cast<std::uint8_t>(42 * ((value >> two_thirds_bit) & 1) +
                                     21 * ((value >> (two_thirds_bit + 3)) & 1));
  };
  return {level(2), level(1), level(0)};
}
Rgb colour_value_rgb(ColourValue value);

// What every change to the 640x350 mode loads: attribute -> ColourValue.
const std::array<ColourValue, 16>& default_palette9();
// What every change to the 320x200 mode loads: the VGA's default table of 16
// EGA colours, a grey ramp, nine rings of 24 hues and 8 black entries.
const ColourTable& default_colour_table();

struct ClipRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct DisplayState {
  std::uint8_t mode = 0;  // 0: text mode of the start; 9: 640x350x16; 13: 320x200x256
  std::uint8_t active_page = 0;
  std::uint8_t visible_page = 0;
  std::array<ColourValue, 16> palette{};  // mode 9
  ColourTable dac{};                      // mode 13, 6-bit components
  ClipRect clip_rect{};
  int cursor_row = 1;  // the text cursor, counted from 1
  int cursor_column = 1;
};

class Display {
 public:
  static constexpr int kWidth9 = 640, kHeight9 = 350;
  static constexpr int kWidth13 = 320, kHeight13 = 200;
  static constexpr int kMemory13 = 65536;

  Display(Machine& machine, Failures& failures);

  // Arguments may be left out (nullopt); each given one must be 0..255.
  void set_screen_mode(std::optional<int> mode, std::optional<int> active = std::nullopt,
                       std::optional<int> visible = std::nullopt);
  void put_image(int x, int y, std::span<const std::int16_t> image, PutMode mode);
  void put_image(int x, int y, std::span<const std::int16_t> image, int put_mode);
  void get_image(int x1, int y1, int x2, int y2, std::span<std::int16_t> image);
  void fill_box(int x1, int y1, int x2, int y2, int colour);
  void set_palette(int attribute, std::int32_t colour);
  void copy_page(int source, int destination);
  void clear_screen();
  // One entry of the 256-colour table, low bytes of each argument (6 bits kept).
  void set_dac_colour(int index, int red, int green, int blue);

  // The 320x200 mode's display memory, written directly by the picture loader;
  // call memory_written() after a write so the monitor follows.
  std::span<std::uint8_t> memory13() { return memory13_; }
  void memory_written();

  // Back to the text mode of the start, as the program's end does.
  void restore_start_mode();

  const DisplayState& state() const { return state_; }
  DisplayState& state() { return state_; }
  int width() const;  // of the current mode, 0 in text mode
  int height() const;
  // One attribute / colour index per pixel of a page (mode 9) or of the frame
  // (mode 13). Nobody can tell what is written through the writable span, so
  // from its first use on copy_page copies whole pages.
  std::span<std::uint8_t> page(int number);
  std::span<const std::uint8_t> page(int number) const;
  // Rows first .. first + count - 1 of the active page, for a writer that
  // draws only there (the text output); they count as drawn. Empty in the
  // text mode.
  std::span<std::uint8_t> active_rows(int first, int count);
  // Pages of the current mode: 2 in mode 9, 1 in mode 13 and in text mode.
  int page_count() const;
  bool is_graphics() const { return state_.mode == 9 || state_.mode == 13; }
  // Shows the visible page again (after a write to it, such as text in mode 13).
  void present();
  // Drawing on the active page has finished: the monitor follows if that
  // page is the one shown.
  void active_page_written();

 private:
  [[noreturn]] void refuse();
  void switch_mode(int mode);
  std::uint8_t* page_pixels(int number);
  void put_planar(int x, int y, std::span<const std::int16_t> image, int w, int h, PutMode mode);
  void put_bytes(int x, int y, std::span<const std::int16_t> image, int w, int h, PutMode mode);
  void rows_drawn(int first, int count);
  void rows_shown_changed(int first, int count);

  Machine& machine_;
  Failures& failures_;
  DisplayState state_{};
  std::array<std::vector<std::uint8_t>, 2> pages_;  // mode 9: 640*350 each
  std::vector<std::uint8_t> memory13_;              // mode 13: 64 KiB, first 64000 shown
  std::array<Rgb, 256> shown_palette_{};            // the palette in 8-bit components
  DecodedPictures decoded_;
  // Rows in which the two 640x350 pages may differ: all that copy_page needs
  // to copy, unless someone took a writable page (untracked_).
  RowSet<kHeight9> differing_;
  bool untracked_ = false;
  // Rows of the shown 640x350 page drawn since the picture last_shown_, so
  // that the monitor can copy only those; 0 when it must take everything.
  RowSet<kHeight9> unshown_;
  std::uint64_t last_shown_ = 0;
};

}  // namespace velota
