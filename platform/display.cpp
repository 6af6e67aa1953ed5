/*
 * Keeps the screen as one byte a pixel, in two pages for mode 9 and one block of memory for mode
 * 13, and hands the machine a numbered picture when the visible page is drawn on. Drawing calls
 * check their arguments first, then mark the rows they write (mode 9 only) and end in
 * active_page_written(). Two sets of marks save work: differing_ holds the rows in which the two
 * pages may differ, for copy_page(), and unshown_ the rows changed since the last picture, for
 * present().
 */
#include "platform/display.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/failure.h"
#include "platform/image_buffer.h"

namespace velota {

namespace {

constexpr std::size_t kPage9Bytes = static_cast<std::size_t>(Display::kWidth9) * Display::kHeight9;
constexpr std::size_t kFrame13Bytes =
    static_cast<std::size_t>(Display::kWidth13) * Display::kHeight13;

// An absent value passes, because set_screen_mode() fills it in later.
bool is_byte(const std::optional<int>& value) { return !value || (*value >= 0 && *value <= 255); }

int pages_of(int mode) { return mode == 9 ? 2 : 1; }

// Picture numbers are unique in the program, so a host can never take one
// display's picture for another's.
std::uint64_t next_picture_number() {
  // The first number given out is 1, which leaves 0 free for last_shown_ to mean that there is no
  // picture to build on.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// dst := dst (op) src over one row; `inverse` is the mode's all-ones colour.
void combine_row(std::uint8_t* dst, const std::uint8_t* src, int count, PutMode mode,
                 std::uint8_t inverse) {
  switch (mode) {
    case PutMode::Copy:
      std::memcpy(dst, src, static_cast<std::size_t>(count));
      break;
    case PutMode::CopyInverted:
      // The mask keeps the result inside the mode's colours: with 0x0F, 5 becomes 10, and no bit
      // above the low four is set.
      for (int i = 0; i < count; ++i) dst[i] = src[i] ^ inverse;
      break;
    case PutMode::Or:
      for (int i = 0; i < count; ++i) dst[i] |= src[i];
      break;
    case PutMode::And:
      for (int i = 0; i < count; ++i) dst[i] &= src[i];
      break;
    case PutMode::Xor:
      for (int i = 0; i < count; ++i) dst[i] ^= src[i];
      break;
  }
}

}  // namespace

Display::Display(Machine& machine, Failures& failures)
    : machine_(machine), failures_(failures), memory13_(kMemory13, 0) {
  for (auto& page : pages_) page.assign(kPage9Bytes, 0);
  state_.palette = default_palette9();
  state_.dac = default_colour_table();
  // An empty rectangle, its right and bottom edges before its left and top, the same as
  // switch_mode() works out for mode 0.
  state_.clip_rect = {0, 0, -1, -1};
}

// Callers have no return after this call and go on to use the values they checked, so they depend
// on raise() not coming back.
void Display::refuse() { failures_.raise(failure::illegal_function_call); }

int Display::width() const { return state_.mode == 9 ? kWidth9 : state_.mode == 13 ? kWidth13 : 0; }

int Display::height() const {
  return state_.mode == 9 ? kHeight9 : state_.mode == 13 ? kHeight13 : 0;
}

int Display::page_count() const { return pages_of(state_.mode); }

std::uint8_t* Display::page_pixels(int number) {
  if (state_.mode == 9 && (number == 0 || number == 1)) return pages_[number].data();
  if (state_.mode == 13 && number == 0) return memory13_.data();
  return nullptr;
}

std::span<std::uint8_t> Display::page(int number) {
  std::uint8_t* pixels = page_pixels(number);
  if (pixels == nullptr) return {};
  // The caller may write through this span at any time, so row marks can no longer be relied on:
  // from here on present() sends whole pictures and copy_page() copies the whole page.
  untracked_ = true;
  return {pixels, static_cast<std::size_t>(width()) * height()};
}

std::span<std::uint8_t> Display::active_rows(int first, int count) {
  std::uint8_t* pixels = page_pixels(state_.active_page);
  if (pixels == nullptr || first < 0 || count < 0 || first + count > height()) return {};
  // Rows are marked when the span is handed out, not when it is written. Ask for it again after a
  // present() or copy_page(), which clear marks, or later writes go unnoticed.
  rows_drawn(first, count);
  const auto stride = static_cast<std::size_t>(width());
  return {pixels + first * stride, count * stride};
}

// Drawing on a hidden page marks differing_ alone. Those rows count as unshown only when
// copy_page() brings them to the visible page.
void Display::rows_drawn(int first, int count) {
  if (state_.mode != 9) return;
  differing_.add(first, count);
  if (state_.active_page == state_.visible_page) unshown_.add(first, count);
}

void Display::rows_shown_changed(int first, int count) { unshown_.add(first, count); }

std::span<const std::uint8_t> Display::page(int number) const {
  const std::size_t size = static_cast<std::size_t>(width()) * height();
  if (state_.mode == 9 && (number == 0 || number == 1)) return {pages_[number].data(), size};
  if (state_.mode == 13 && number == 0) return {memory13_.data(), size};
  return {};
}

void Display::present() {
  Picture picture;
  if (state_.mode == 9) {
    picture.width = kWidth9;
    picture.height = kHeight9;
    picture.pixels = pages_[state_.visible_page];
    picture.palette = {shown_palette_.data(), 16};
    // Only the 640x350 pages know which of their rows were drawn.
    if (!untracked_ && last_shown_ != 0) {
      picture.follows = last_shown_;
      picture.changed_rows = unshown_.flags();
    }
  } else if (state_.mode == 13) {
    picture.width = kWidth13;
    picture.height = kHeight13;
    picture.pixels = {memory13_.data(), kFrame13Bytes};
    picture.palette = shown_palette_;
  }
  picture.number = next_picture_number();
  machine_.show(picture);
  // Zero after any other mode, so that the first mode 9 picture that comes later is sent whole.
  last_shown_ = state_.mode == 9 ? picture.number : 0;
  // Cleared only after show(), which is handed these flags in the picture.
  unshown_.clear();
}

void Display::active_page_written() {
  if (state_.active_page == state_.visible_page) present();
}

void Display::switch_mode(int mode) {
  state_.mode = static_cast<std::uint8_t>(mode);
  if (mode == 9) {
    for (auto& page : pages_) std::fill(page.begin(), page.end(), 0);
    // Both pages are now all zero and therefore equal, so no row is left for copy_page() to copy.
    differing_.clear();
    state_.palette = default_palette9();
    for (int i = 0; i < 16; ++i) shown_palette_[i] = colour_value_rgb(state_.palette[i]);
  } else if (mode == 13) {
    std::fill(memory13_.begin(), memory13_.end(), 0);
    state_.dac = default_colour_table();
    for (int i = 0; i < 256; ++i) shown_palette_[i] = dac_rgb(state_.dac[i]);
  }
  // Must come after the mode is stored, because width() and height() read it.
  state_.clip_rect = {0, 0, width() - 1, height() - 1};
}

void Display::set_screen_mode(std::optional<int> mode, std::optional<int> active,
                              std::optional<int> visible) {
  // Every check comes before the first change of state, so a refused call leaves the mode, the
  // pages and the cursor as they were.
  if (!mode && !active && !visible) refuse();
  if (!is_byte(mode) || !is_byte(active) || !is_byte(visible)) refuse();
  const int new_mode = mode.value_or(state_.mode);
  if (new_mode != 0 && new_mode != 9 && new_mode != 13) refuse();
  if (new_mode == 9 && !machine_.can_show(kWidth9, kHeight9)) refuse();
  if (new_mode == 13 && !machine_.can_show(kWidth13, kHeight13)) refuse();
  const bool changes = new_mode != state_.mode;
  int new_active = changes ? 0 : state_.active_page;
  int new_visible = changes ? 0 : state_.visible_page;
  if (active) {
    // An active page given alone becomes the visible one too: active 1 shows page 1. A visible
    // page given alone leaves the active page where it was.
    new_active = *active;
    new_visible = visible.value_or(*active);
  } else if (visible) {
    new_visible = *visible;
  }
  // Asks about the new mode rather than calling page_count(), which would still answer for the old
  // one.
  const int last_page = pages_of(new_mode) - 1;
  if (new_active > last_page || new_visible > last_page) refuse();

  if (changes) switch_mode(new_mode);
  last_shown_ = 0;  // the monitor takes the next picture whole
  state_.active_page = static_cast<std::uint8_t>(new_active);
  state_.visible_page = static_cast<std::uint8_t>(new_visible);
  state_.cursor_row = 1;
  state_.cursor_column = 1;
  present();
}

void Display::put_image(int x, int y, std::span<const std::int16_t> image, int put_mode) {
  // Checked as a number before the cast, since combine_row() draws nothing for a value outside the
  // enumeration.
  if (put_mode < 0 || put_mode > 4) refuse();
  put_image(x, y, image, static_cast<PutMode>(put_mode));
}

void Display::put_image(int x, int y, std::span<const std::int16_t> image, PutMode mode) {
  if (!is_graphics() || image.size() < 2) refuse();
  // Mode 13 pictures store their width in bits, eight a pixel, as get_image() writes it: 160
  // stands for 20 pixels.
  const int w = state_.mode == 13 ? image[0] / 8 : image[0];
  const int h = image[1];
  const ClipRect& clip = state_.clip_rect;
  // A picture is never cut at the clip rectangle; it fits whole or is refused. With the full mode
  // 9 screen, one 64 pixels wide can start no further right than 576, as 576 + 64 - 1 = 639.
  if (w < 1 || h < 1 || x < clip.x1 || y < clip.y1 || x + w - 1 > clip.x2 || y + h - 1 > clip.y2) {
    refuse();
  }
  // A picture whose size words call for more than its array holds is refused
  // rather than drawn from whatever lies beyond the array.
  const std::size_t needed = state_.mode == 13 ? kImageHeaderBytes + static_cast<std::size_t>(w) * h
                                               : kImageHeaderBytes + 4u * h * plane_row_bytes(w);
  if (needed > 2 * image.size()) refuse();

  if (state_.mode == 9) {
    put_planar(x, y, image, w, h, mode);
  } else {
    put_bytes(x, y, image, w, h, mode);
  }
  active_page_written();
}

void Display::put_planar(int x, int y, std::span<const std::int16_t> image, int w, int h,
                         PutMode mode) {
  rows_drawn(y, h);
  // The cache compares the buffer's words on each call, so a refilled buffer needs no notice here.
  const std::uint8_t* source = decoded_.pixels(image, w, h).data();
  std::uint8_t* target =
      page_pixels(state_.active_page) + static_cast<std::size_t>(y) * kWidth9 + x;
  for (int r = 0; r < h; ++r, target += kWidth9, source += w) {
    combine_row(target, source, w, mode, 0x0F);
  }
}

void Display::put_bytes(int x, int y, std::span<const std::int16_t> image, int w, int h,
                        PutMode mode) {
  std::array<std::uint8_t, kWidth13> row;
  std::uint8_t* target = memory13_.data() + static_cast<std::size_t>(y) * kWidth13 + x;
  for (int r = 0; r < h; ++r, target += kWidth13) {
    read_image_bytes(image, kImageHeaderBytes + static_cast<std::size_t>(r) * w,
                     {row.data(), static_cast<std::size_t>(w)});
    combine_row(target, row.data(), w, mode, 0xFF);
  }
}

void Display::get_image(int x1, int y1, int x2, int y2, std::span<std::int16_t> image) {
  if (!is_graphics()) refuse();
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Taken in 64 bits, because the distance between two far-apart int corners can overflow an int.
  const std::int64_t w = std::int64_t{right} - left + 1;
  const std::int64_t h = std::int64_t{bottom} - top + 1;
  const bool planar = state_.mode == 9;
  // A planar row has four planes, each rounded up to whole bytes. For 10 x 5 pixels that is 4 * 2
  // = 8 bytes a row and 4 + 5 * 8 = 44 bytes in all, so the array needs 22 words.
  const std::int64_t row_size = planar ? 4 * ((w + 7) / 8) : w;
  const std::int64_t needed = 4 + h * row_size;
  if (needed > 2 * static_cast<std::int64_t>(image.size())) refuse();

  const std::int64_t width_field = planar ? w : 8 * w;
  image[0] = static_cast<std::int16_t>(static_cast<std::uint16_t>(width_field));
  image[1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(h));
  // The rectangle may reach past the page; pixels there are captured as 0.
  const std::uint8_t* source = page_pixels(state_.active_page);
  const int page_width = width(), page_height = height();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(row_size), 0);
  for (std::int64_t r = 0; r < h; ++r) {
    const std::int64_t py = top + r;
    // Cleared for every row, or a row below the page would repeat the pixels of the one before it.
    std::fill(pixels.begin(), pixels.end(), 0);
    if (py >= 0 && py < page_height) {
      const std::int64_t from = std::max<std::int64_t>(left, 0);
      const std::int64_t to = std::min<std::int64_t>(right, page_width - 1);
      for (std::int64_t px = from; px <= to; ++px) {
        // Offset by the rectangle's left edge, not the page's: with left at -3, page column 0
        // lands in pixels[3] and the three before it stay 0.
        pixels[static_cast<std::size_t>(px - left)] = source[py * page_width + px];
      }
    }
    const std::uint8_t* row = pixels.data();
    if (planar) {
      pack_plane_row(pixels.data(), static_cast<int>(w), bytes.data());
      row = bytes.data();
    }
    write_image_bytes(image, static_cast<std::size_t>(4 + r * row_size),
                      {row, static_cast<std::size_t>(row_size)});
  }
}

void Display::fill_box(int x1, int y1, int x2, int y2, int colour) {
  if (!is_graphics()) refuse();
  // -1 is the foreground colour; others keep their low 8 bits, and in the
  // 16-colour mode anything above 15 draws as 15.
  const int highest = state_.mode == 9 ? 15 : 255;
  // A colour of 300 keeps 44, which mode 13 draws as it is and mode 9 lowers to 15.
  const int value = colour == -1 ? 15 : std::min(colour & 0xFF, highest);
  const ClipRect& clip = state_.clip_rect;
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // A box wholly outside is no error and shows no picture. Leaving here also keeps the clamped
  // edges in order, so the byte count below is at least 1.
  if (right < clip.x1 || left > clip.x2 || bottom < clip.y1 || top > clip.y2) return;
  left = std::max(left, clip.x1);
  right = std::min(right, clip.x2);
  top = std::max(top, clip.y1);
  bottom = std::min(bottom, clip.y2);
  const int stride = width();
  std::uint8_t* pixels = page_pixels(state_.active_page);
  rows_drawn(top, bottom - top + 1);
  for (int y = top; y <= bottom; ++y) {
    std::memset(pixels + static_cast<std::size_t>(y) * stride + left, value,
                static_cast<std::size_t>(right - left + 1));
  }
  active_page_written();
}

void Display::set_palette(int attribute, std::int32_t colour) {
  // Returns before the attribute is checked, so -1 is accepted with any attribute and in any mode.
  if (colour == -1) return;
  const int entry = attribute & 0xFF;
  if (entry > 15 || colour < 0 || colour > 63) refuse();
  const auto value = static_cast<ColourValue>(colour);
  if (state_.mode == 13) {
    // The 256-colour table has no EGA palette: the entry takes the colour the
    // value stands for.
    state_.dac[entry] = colour_value_dac(value);
    shown_palette_[entry] = dac_rgb(state_.dac[entry]);
    present();
    return;
  }
  // In mode 0 the value is stored but not shown, and entering mode 9 puts the default palette back
  // over it.
  state_.palette[entry] = value;
  if (state_.mode == 9) {
    shown_palette_[entry] = colour_value_rgb(value);
    present();
  }
}

void Display::copy_page(int source, int destination) {
  const int pages = page_count();
  if (source < 0 || source >= pages || destination < 0 || destination >= pages) refuse();
  if (source == destination) return;
  // Only mode 9 has two pages. Rows drawn on neither since they were last
  // made equal are equal still.
  std::uint8_t* to = pages_[destination].data();
  const std::uint8_t* from = pages_[source].data();
  const bool shown = destination == state_.visible_page;
  if (untracked_) {
    // No rows are marked in this branch: with untracked_ set, present() sends the whole page
    // anyway.
    std::memcpy(to, from, kPage9Bytes);
  } else {
    differing_.for_each_run([&](int first, int count) {
      const std::size_t offset = static_cast<std::size_t>(first) * kWidth9;
      // Runs cover full rows, so one copy serves several: first 10 and count 3 move rows 10 to 12.
      std::memcpy(to + offset, from + offset, static_cast<std::size_t>(count) * kWidth9);
      if (shown) rows_shown_changed(first, count);
    });
  }
  // The pages are equal now, whichever way they were copied, so marking starts afresh.
  differing_.clear();
  if (destination == state_.visible_page) present();
}

void Display::clear_screen() {
  if (state_.mode == 9) {
    std::memset(pages_[state_.active_page].data(), 0, kPage9Bytes);
    rows_drawn(0, kHeight9);
  } else if (state_.mode == 13) {
    std::memset(memory13_.data(), 0, memory13_.size());
  }
  state_.cursor_row = 1;
  state_.cursor_column = 1;
  if (is_graphics()) active_page_written();
}

void Display::set_dac_colour(int index, int red, int green, int blue) {
  DacColour& entry = state_.dac[index & 0xFF];
  // Each part keeps its low 6 bits, so 63 stays and 64 becomes 0.
  entry = {static_cast<std::uint8_t>(red & 0x3F), static_cast<std::uint8_t>(green & 0x3F),
           static_cast<std::uint8_t>(blue & 0x3F)};
  // In other modes only the table changes, and switch_mode() resets it on entering mode 13.
  if (state_.mode == 13) {
    shown_palette_[index & 0xFF] = dac_rgb(entry);
    present();
  }
}

void Display::memory_written() {
  // Writes made straight into mode 13 memory leave no marks, so the caller reports them here and
  // the whole frame is shown.
  if (state_.mode == 13) present();
}

void Display::restore_start_mode() {
  // Already in mode 0, this does nothing, not even show a picture.
  if (state_.mode != 0) set_screen_mode(0);
}

}  // namespace velota
