/*
 * Drives a Display on a simulated machine and compares its pages, its state and the picture on the
 * monitor with worked-out values. Most drawing tests use mode 9 with page 1 drawn on and page 0
 * visible, so a drawing reaches the monitor only once copy_page(1, 0) has run; mode 13 has a
 * single page that is both. A callback counts the pictures shown, which lets tests tell a needless
 * show from a missing one. Refused calls end in a ProgramEnd exception, after which the display
 * must be just as it was.
 */
#include "platform/display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/sim/sim_machine.h"
#include "platform/failure.h"
#include "platform/image_buffer.h"
#include "platform/text.h"

namespace velota {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  // The callback is set in the constructor's body, after the members exist, so the count starts at
  // 0 and leaves out whatever happened while they were being built.
  DisplayTest() {
    machine.on_show([this](const ShownPicture&) { ++shows; });
  }

  // Page 1 is drawn on and page 0 is shown. Tests that read pixel(1, x, y) rely on this order of
  // the arguments.
  void set_mode9() { display.set_screen_mode(9, 1, 0); }

  // The call raises "Illegal function call" and leaves the display as it was.
  void expect_refused(const std::function<void()>& call, const std::string& what) {
    SCOPED_TRACE(what);
    const DisplayState before = display.state();
    // The pages are copied because page() gives a view of the display's own memory, which would
    // change along with the call and then compare equal to itself.
    const std::vector<std::uint8_t> page0(display.page(0).begin(), display.page(0).end());
    const std::vector<std::uint8_t> page1(display.page(1).begin(), display.page(1).end());
    const int shows_before = shows;
    // The output grows through the whole test. Only what follows this point is searched, or the
    // message of an earlier refusal would pass for this one's.
    const std::size_t output_before = machine.output().size();
    EXPECT_THROW(call(), ProgramEnd);
    EXPECT_THAT(machine.output().substr(output_before),
                ::testing::HasSubstr("Illegal function call"));
    EXPECT_EQ(display.state().mode, before.mode);
    EXPECT_EQ(display.state().active_page, before.active_page);
    EXPECT_EQ(display.state().visible_page, before.visible_page);
    EXPECT_EQ(display.state().palette, before.palette);
    EXPECT_TRUE(std::ranges::equal(display.page(0), page0));
    EXPECT_TRUE(std::ranges::equal(display.page(1), page1));
    // A refused call must not show a picture either, even one with the same pixels.
    EXPECT_EQ(shows, shows_before);
  }

  // Pixels lie row after row without gaps, one byte each: in mode 9, (5, 5) is at 5 * 640 + 5 =
  // 3205. The method is const, so it reads the page through the read-only view and does not count
  // as a write to it.
  std::uint8_t pixel(int page, int x, int y) const {
    return display.page(page)[static_cast<std::size_t>(y) * display.width() + x];
  }

  // Pixels of `page` that are not `colour`, inside and outside a rectangle.
  int count_not(int page, std::uint8_t colour) const {
    // Counts over the whole page. On a page cleared to 0, count_not(page, 0) is therefore the
    // number of pixels drawn in other colours, wherever they landed.
    return static_cast<int>(std::ranges::count_if(
        display.page(page), [colour](std::uint8_t p) { return p != colour; }));
  }

  // Builds a picture in the layout of mode 9, where word 0 is the width in pixels, word 1 the
  // height, and the rows of four bit planes follow. Mode 13 tests write their words by hand, since
  // its layout differs.
  static ImageBuffer solid(int w, int h, std::uint8_t attribute) {
    return encode_image(w, h,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, attribute));
  }

  // The order of these members matters: failures is built on machine, and display on both, so each
  // must exist before the next and is destroyed after it.
  SimMachine machine;
  Failures failures{machine};
  Display display{machine, failures};
  int shows = 0;
};

// --- modes -------------------------------------------------------------------

TEST_F(DisplayTest, StartsInTheTextModeWhereDrawingIsRefused) {
  EXPECT_EQ(display.state().mode, 0);
  EXPECT_EQ(display.width(), 0);
  const ImageBuffer image = solid(1, 1, 1);
  // A 1 x 1 capture needs 4 words, so this array is large enough and the refusal below comes from
  // the mode, not from the size.
  ImageBuffer capture(10);
  expect_refused([&] { display.put_image(0, 0, image, PutMode::Copy); }, "put");
  expect_refused([&] { display.get_image(0, 0, 0, 0, capture); }, "get");
  expect_refused([&] { display.fill_box(0, 0, 1, 1, 1); }, "fill");
}

TEST_F(DisplayTest, Mode9GivesTwoBlackPagesAndShowsTheVisibleOne) {
  set_mode9();
  const DisplayState& s = display.state();
  EXPECT_EQ(s.mode, 9);
  EXPECT_EQ(s.active_page, 1);
  EXPECT_EQ(s.visible_page, 0);
  // The corners of the clip rectangle are inclusive, so 639 and 349 stand for the full 640 x 350.
  EXPECT_EQ(s.clip_rect.x2, 639);
  EXPECT_EQ(s.clip_rect.y2, 349);
  EXPECT_EQ(s.cursor_row, 1);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_EQ(count_not(0, 0) + count_not(1, 0), 0);
  // Setting the mode clears two pages and loads a palette, yet the monitor gets a single picture.
  EXPECT_EQ(shows, 1);
  const ShownPicture& shown = machine.shown();
  EXPECT_EQ(shown.width, 640);
  EXPECT_EQ(shown.height, 350);
  EXPECT_EQ(shown.pixels.size(), 640u * 350);
  ASSERT_EQ(shown.palette.size(), 16u);
  EXPECT_EQ(shown.palette[6], (Rgb{170, 85, 0}));
  EXPECT_EQ(shown.palette[15], (Rgb{255, 255, 255}));
}

TEST_F(DisplayTest, PageArgumentsFollowTheirRules) {
  // An empty optional is an argument left out, which is not the same as 0: leaving out a page may
  // keep the old one or follow the other page, depending on what else is given.
  struct Case {
    std::optional<int> mode, active, visible;
    int want_active, want_visible;
  };
  // Starting from mode 9 with page 1 drawn on and page 0 shown.
  for (const Case& c : {
           Case{9, std::nullopt, std::nullopt, 1, 0},  // same mode, no pages: pages stay
           Case{std::nullopt, 0, std::nullopt, 0, 0},  // only the active page: visible follows
           Case{9, 0, 1, 0, 1}, Case{std::nullopt, std::nullopt, 1, 1, 1},  // only the visible page
           Case{13, std::nullopt, std::nullopt, 0, 0},  // a new mode without pages: both 0
       }) {
    // The case before has moved the pages, and the last one changes the mode as well. Giving both
    // pages here brings back the same start each time.
    set_mode9();
    display.set_screen_mode(c.mode, c.active, c.visible);
    EXPECT_EQ(display.state().active_page, c.want_active);
    EXPECT_EQ(display.state().visible_page, c.want_visible);
  }
}

TEST_F(DisplayTest, ModeChangesAreRefusedBeforeAnythingChanges) {
  set_mode9();
  // The box and the changed palette entry are there to be lost: on a freshly set mode, a refused
  // call that had reset the display anyway would go unnoticed.
  display.fill_box(0, 0, 9, 9, 4);
  display.set_palette(4, 1);
  expect_refused([&] { display.set_screen_mode(std::nullopt); }, "no argument");
  expect_refused([&] { display.set_screen_mode(256); }, "mode above 255");
  expect_refused([&] { display.set_screen_mode(-1); }, "negative mode");
  expect_refused([&] { display.set_screen_mode(9, 0, 256); }, "page above 255");
  // 12 lies within 0 to 255, so it gets past the check on the number and must be refused as a
  // mode. The pages below are likewise small numbers that the mode in question does not have.
  expect_refused([&] { display.set_screen_mode(12); }, "a mode the display cannot show");
  expect_refused([&] { display.set_screen_mode(9, 2); }, "page 2 in mode 9");
  expect_refused([&] { display.set_screen_mode(9, 0, 2); }, "visible page 2");
  expect_refused([&] { display.set_screen_mode(13, 1); }, "page 1 in mode 13");
  EXPECT_EQ(pixel(1, 5, 5), 4);  // the old mode stayed in force
}

TEST_F(DisplayTest, SameModeKeepsPagesAndPaletteButResetsTheCursor) {
  set_mode9();
  display.fill_box(0, 0, 0, 0, 7);
  display.set_palette(7, 1);
  // Moved off row 1 first, or the reset could not be seen.
  display.state().cursor_row = 10;
  display.set_screen_mode(9, 1, 0);
  EXPECT_EQ(pixel(1, 0, 0), 7);
  EXPECT_EQ(display.state().palette[7], 1);
  EXPECT_EQ(display.state().cursor_row, 1);
}

TEST_F(DisplayTest, Mode13HasOneFrameIn64KiBAndTheDefaultColourTable) {
  set_mode9();
  display.set_screen_mode(13);
  EXPECT_EQ(display.width(), 320);
  // 320 * 200 is 64000, so the frame leaves 1536 of the 65536 bytes over. They belong to
  // memory13() but not to page(0).
  EXPECT_EQ(display.page(0).size(), 64000u);
  EXPECT_TRUE(display.page(1).empty());
  ASSERT_EQ(display.memory13().size(), 65536u);
  EXPECT_TRUE(std::ranges::all_of(display.memory13(), [](std::uint8_t b) { return b == 0; }));
  const ShownPicture& shown = machine.shown();
  EXPECT_EQ(shown.width, 320);
  EXPECT_EQ(shown.height, 200);
  EXPECT_EQ(shown.pixels.size(), 64000u);
  ASSERT_EQ(shown.palette.size(), 256u);
  EXPECT_EQ(shown.palette[1], (Rgb{0, 0, 170}));
  EXPECT_EQ(shown.palette[31], (Rgb{255, 255, 255}));

  // Bytes past the frame are memory, not pixels: writable, never shown.
  display.memory13()[64000] = 9;
  display.memory13()[65535] = 9;
  // Offset 319 is the last pixel of the top row. It is the one write of the three that falls
  // inside the frame.
  display.memory13()[319] = 44;
  // Writes through memory13() are plain memory writes; this call is what brings the new bytes to
  // the monitor.
  display.memory_written();
  EXPECT_EQ(machine.shown().pixels[319], 44);
  EXPECT_EQ(machine.shown().pixels.size(), 64000u);
}

TEST_F(DisplayTest, RestoringTheStartModeShowsTheTextScreen) {
  set_mode9();
  display.restore_start_mode();
  EXPECT_EQ(display.state().mode, 0);
  // A width of 0 stands for the text screen. The last graphics picture is still to be had from
  // last_graphics(), with its 640 columns.
  EXPECT_EQ(machine.shown().width, 0);
  EXPECT_EQ(machine.last_graphics().width, 640);
}

// --- colours -----------------------------------------------------------------

TEST_F(DisplayTest, ColourValueBitsGiveThirdsOfEachComponent) {
  struct Case {
    ColourValue value;
    Rgb rgb;
  };
  // Each component has two bits. Bits 0, 1 and 2 add 170 to blue, green and red, and bits 3, 4 and
  // 5 add 85 to the same three. So 0x14, bits 2 and 4, gives red 170 and green 85, while 0x24,
  // bits 2 and 5, gives red 255.
  for (const Case& c :
       {Case{0x00, {0, 0, 0}}, Case{0x01, {0, 0, 170}}, Case{0x08, {0, 0, 85}},
        Case{0x09, {0, 0, 255}}, Case{0x14, {170, 85, 0}}, Case{0x24, {255, 0, 0}},
        Case{0x12, {0, 255, 0}}, Case{0x38, {85, 85, 85}}, Case{0x3F, {255, 255, 255}}}) {
    EXPECT_EQ(colour_value_rgb(c.value), c.rgb) << int{c.value};
  }
  // Six bits are stretched to eight so that both ends and the thirds come out exact: 21 is a third
  // of 63 and gives 85, a third of 255.
  EXPECT_EQ(widen6(0), 0);
  EXPECT_EQ(widen6(21), 85);
  EXPECT_EQ(widen6(42), 170);
  EXPECT_EQ(widen6(63), 255);
}

TEST_F(DisplayTest, DefaultPalette9IsTheEgaTable) {
  // Attribute 6 breaks the run on purpose: 0x06 would be (170, 170, 0), a dark yellow, while 0x14
  // halves the green and gives brown. From attribute 8 on, 0x38 adds 85 to every component, so 8
  // is dark grey and 15 is white.
  EXPECT_THAT(default_palette9(),
              ::testing::ElementsAre(0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39,
                                     0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F));
}

TEST_F(DisplayTest, DefaultColourTableIsTheVgaOne) {
  const ColourTable& t = default_colour_table();
  struct Case {
    int index;
    DacColour colour;
  };
  // The samples sit mostly at the seams of the table. After the greys that end at 31 come three
  // blocks of 72 entries, from 32, 104 and 176, with peaks of 63, 28 and 16. Each splits into runs
  // of 24 whose lowest component rises: in the first block 0 at 32, 31 at 56 and 45 at 80. From
  // 248 on the entries are black.
  for (const Case& c : {
           Case{0, {0, 0, 0}},      Case{6, {42, 21, 0}},    Case{8, {21, 21, 21}},
           Case{14, {63, 63, 21}},  Case{16, {0, 0, 0}},     Case{23, {24, 24, 24}},
           Case{31, {63, 63, 63}},  Case{32, {0, 0, 63}},    Case{33, {16, 0, 63}},
           Case{34, {31, 0, 63}},   Case{35, {47, 0, 63}},   Case{36, {63, 0, 63}},
           Case{40, {63, 0, 0}},    Case{44, {63, 63, 0}},   Case{48, {0, 63, 0}},
           Case{52, {0, 63, 63}},   Case{55, {0, 16, 63}},   Case{56, {31, 31, 63}},
           Case{57, {39, 31, 63}},  Case{79, {31, 39, 63}},  Case{80, {45, 45, 63}},
           Case{81, {49, 45, 63}},  Case{82, {54, 45, 63}},  Case{83, {58, 45, 63}},
           Case{104, {0, 0, 28}},   Case{105, {7, 0, 28}},   Case{128, {14, 14, 28}},
           Case{129, {17, 14, 28}}, Case{131, {24, 14, 28}}, Case{152, {20, 20, 28}},
           Case{153, {22, 20, 28}}, Case{176, {0, 0, 16}},   Case{177, {4, 0, 16}},
           Case{200, {8, 8, 16}},   Case{201, {10, 8, 16}},  Case{224, {11, 11, 16}},
           Case{225, {12, 11, 16}}, Case{226, {13, 11, 16}}, Case{227, {15, 11, 16}},
           Case{228, {16, 11, 16}}, Case{247, {11, 12, 16}}, Case{248, {0, 0, 0}},
           Case{255, {0, 0, 0}},
       }) {
    EXPECT_EQ(t[c.index], c.colour) << c.index;
  }
}

TEST_F(DisplayTest, SetPaletteChangesBothPagesAtOnce) {
  set_mode9();
  // Drawn on the hidden page, so it neither shows a picture nor disturbs the count taken next.
  display.fill_box(0, 0, 0, 0, 12);
  const int before = shows;
  display.set_palette(12, 1);
  EXPECT_EQ(shows, before + 1);
  EXPECT_EQ(machine.shown().palette[12], (Rgb{0, 0, 170}));
  EXPECT_EQ(display.state().palette[12], 1);
  display.set_palette(3, -1);  // leaves everything alone
  EXPECT_EQ(shows, before + 1);
  EXPECT_EQ(display.state().palette[3], 3);
  // 261 & 255 is 5. The colour is not cut down in this way: 63 is the highest one taken, and 64 is
  // refused in the next test.
  display.set_palette(256 + 5, 63);  // the attribute keeps its low 8 bits
  EXPECT_EQ(display.state().palette[5], 63);
}

TEST_F(DisplayTest, SetPaletteRefusesBadAttributesAndColours) {
  set_mode9();
  expect_refused([&] { display.set_palette(16, 1); }, "attribute 16");
  // The low 8 bits are taken before the range check, so -1 becomes 255 and fails as an attribute
  // above 15. As a colour, -1 is accepted and changes nothing, which is why -2 is the value tried
  // below.
  expect_refused([&] { display.set_palette(-1, 1); }, "attribute -1 (255)");
  expect_refused([&] { display.set_palette(3, 64); }, "colour 64");
  expect_refused([&] { display.set_palette(3, -2); }, "colour -2");
}

TEST_F(DisplayTest, DacColoursKeepTheirLowSixBitsAndShowAtOnce) {
  display.set_screen_mode(13);
  const int before = shows;
  // The index 263 keeps its low 8 bits and becomes 7. The components keep six: 0x17F gives 63, 65
  // gives 1, and 21 stays.
  display.set_dac_colour(256 + 7, 0x140 + 63, 64 + 1, 21);
  EXPECT_EQ(display.state().dac[7], (DacColour{63, 1, 21}));
  EXPECT_EQ(shows, before + 1);
  EXPECT_EQ(machine.shown().palette[7], (Rgb{255, widen6(1), 85}));
  // Setting the mode already in force must not reload the default colours; only a change of mode
  // may do that.
  display.set_screen_mode(13, 0);  // same mode: the table stays
  EXPECT_EQ(display.state().dac[7], (DacColour{63, 1, 21}));
}

// --- put_image ---------------------------------------------------------------

TEST_F(DisplayTest, PutRefusesPicturesThatLeaveTheScreenOrAreEmpty) {
  set_mode9();
  const ImageBuffer wide639 = solid(639, 1, 3);
  const ImageBuffer wide640 = solid(640, 1, 3);
  const ImageBuffer small = solid(10, 10, 3);
  // Word 0 holds the width and word 1 the height, so spoiling one of them makes a bad header in
  // front of good pixel words.
  ImageBuffer zero_width = small;
  zero_width[0] = 0;
  ImageBuffer zero_height = small;
  zero_height[1] = 0;
  ImageBuffer negative = small;
  negative[0] = -10;
  ImageBuffer claims_more = small;
  // Eleven rows of 2 bytes in 4 planes are 88 bytes, so with the two size words the picture would
  // take 46 words. The array was made for ten rows and has 42.
  claims_more[1] = 11;  // one row more than the array holds
  const std::vector<std::int16_t> size_words_only = {10};

  expect_refused([&] { display.put_image(-1, 0, small, PutMode::Copy); }, "x = -1");
  expect_refused([&] { display.put_image(0, -1, small, PutMode::Copy); }, "y = -1");
  // The last column would be 631 + 10 - 1 = 640, one past the edge. A picture that does not fit is
  // refused whole and never cut off, unlike a box in fill_box.
  expect_refused([&] { display.put_image(631, 0, small, PutMode::Copy); }, "right edge 640");
  expect_refused([&] { display.put_image(0, 341, small, PutMode::Copy); }, "bottom edge 350");
  expect_refused([&] { display.put_image(2, 1, wide639, PutMode::Copy); }, "639 wide at x 2");
  expect_refused([&] { display.put_image(1, 1, wide640, PutMode::Copy); }, "640 wide at x 1");
  expect_refused([&] { display.put_image(0, 0, zero_width, PutMode::Copy); }, "width 0");
  expect_refused([&] { display.put_image(0, 0, zero_height, PutMode::Copy); }, "height 0");
  expect_refused([&] { display.put_image(0, 0, negative, PutMode::Copy); }, "negative width");
  expect_refused([&] { display.put_image(0, 0, claims_more, PutMode::Copy); },
                 "size words past the array");
  expect_refused([&] { display.put_image(0, 0, size_words_only, PutMode::Copy); },
                 "no height word");
  expect_refused([&] { display.put_image(0, 0, small, 5); }, "put mode 5");
  expect_refused([&] { display.put_image(0, 0, small, -1); }, "put mode -1");

  // The same pictures one step further in: their last columns and rows are 639 and 349 at most, so
  // they must be drawn.
  display.put_image(1, 1, wide639, PutMode::Copy);
  display.put_image(0, 2, wide640, PutMode::Copy);
  display.put_image(630, 340, small, PutMode::Copy);
  EXPECT_EQ(pixel(1, 0, 1), 0);
  EXPECT_EQ(pixel(1, 1, 1), 3);
  EXPECT_EQ(pixel(1, 639, 1), 3);
  EXPECT_EQ(pixel(1, 639, 2), 3);
  EXPECT_EQ(pixel(1, 639, 349), 3);
}

TEST_F(DisplayTest, CopyDrawsEveryPixelOfAnyWidth) {
  set_mode9();
  // The widths lie around whole bytes, where the packing of a row changes: 8 pixels fill one byte
  // per plane, 9 need a second one with 7 bits of padding.
  for (int w : {1, 7, 8, 9, 17, 120, 127, 128, 129, 255, 639, 640}) {
    SCOPED_TRACE(testing::Message() << w << " wide");
    const int h = 5;
    std::vector<std::uint8_t> art(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < art.size(); ++i)
      art[i] = static_cast<std::uint8_t>((i * 11 + i / 9) % 16);
    // Wipes the picture of the width before, whose pixels could otherwise pass for part of this
    // one.
    display.fill_box(0, 0, 639, 349, 0);
    // Every picture ends at the right edge, so its left side starts at differing bits within a
    // byte: 9 wide starts at column 631, which is 78 * 8 + 7.
    const int x = 640 - w;
    display.put_image(x, 344, encode_image(w, h, art), PutMode::Copy);
    int wrong = 0;
    for (int r = 0; r < h; ++r) {
      // Mismatches are added up and checked once, since a broken row could otherwise report
      // hundreds of failures.
      for (int c = 0; c < w; ++c)
        wrong += pixel(1, x + c, 344 + r) != art[static_cast<std::size_t>(r) * w + c];
    }
    EXPECT_EQ(wrong, 0);
    // At 640 wide there is no column to the left, and x - 1 would read outside the row.
    if (x > 0) {
      EXPECT_EQ(pixel(1, x - 1, 344), 0);
    }
    EXPECT_EQ(pixel(1, 639, 343), 0);
  }
}

TEST_F(DisplayTest, PutReadsOnlyTheWordsTheSizeCallsFor) {
  set_mode9();
  // The exact size is enough: a span that ends with the picture draws.
  const ImageBuffer image = solid(9, 3, 6);
  // 9 pixels take 2 bytes in each of 4 planes, so 3 rows are 24 bytes, or 12 words, and with the
  // size words 14. A draw that insisted on spare words after the picture would refuse this span.
  display.put_image(0, 0, std::span(image).first(image_words(9, 3)), PutMode::Copy);
  EXPECT_EQ(pixel(1, 8, 2), 6);
  EXPECT_EQ(pixel(1, 9, 2), 0);  // the padding bits are never drawn
  EXPECT_EQ(pixel(1, 0, 3), 0);
}

TEST_F(DisplayTest, PutModesCombineWithThePage) {
  set_mode9();
  struct Case {
    PutMode mode;
    std::uint8_t page, image, want;
  };
  // And with 15 and Or with 0 leave the page alone, which is what lets a mask and a sprite be
  // drawn one after the other. CopyInverted ignores the page: 15 - 5 is 10, whatever lay beneath.
  for (const Case& c :
       {Case{PutMode::Or, 0b0101, 0b0011, 0b0111}, Case{PutMode::And, 0b0101, 0b0011, 0b0001},
        Case{PutMode::CopyInverted, 9, 5, 10}, Case{PutMode::Copy, 9, 5, 5},
        Case{PutMode::Xor, 0b0101, 0b0011, 0b0110}, Case{PutMode::And, 7, 15, 7},
        Case{PutMode::Or, 7, 0, 7}}) {
    display.fill_box(20, 20, 40, 40, c.page);
    // Covers columns 25 to 34 and rows 25 to 29. The checks below take two opposite corners and
    // then the pixels just outside.
    display.put_image(25, 25, solid(10, 5, c.image), c.mode);
    EXPECT_EQ(pixel(1, 25, 25), c.want) << static_cast<int>(c.mode);
    EXPECT_EQ(pixel(1, 34, 29), c.want) << static_cast<int>(c.mode);
    EXPECT_EQ(pixel(1, 35, 29), c.page) << "right of the picture";
    EXPECT_EQ(pixel(1, 34, 30), c.page) << "below the picture";
    EXPECT_EQ(pixel(1, 24, 25), c.page) << "left of the picture";
  }
}

TEST_F(DisplayTest, XorTwiceRestoresThePage) {
  set_mode9();
  std::vector<std::uint8_t> stripes(80 * 100);
  for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>(i % 13);
  display.put_image(3, 3, encode_image(80, 100, stripes), PutMode::Copy);
  const std::vector<std::uint8_t> before(display.page(1).begin(), display.page(1).end());
  std::vector<std::uint8_t> other(77 * 50);
  for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<std::uint8_t>(i * 5 % 16);
  const ImageBuffer image = encode_image(77, 50, other);
  // The picture spans columns 40 to 116 and rows 60 to 109, while the stripes end at column 82 and
  // row 102. It therefore lies partly on stripes and partly on black.
  display.put_image(40, 60, image, PutMode::Xor);
  // Without this check, an Xor that drew nothing at all would pass the test.
  EXPECT_FALSE(std::ranges::equal(display.page(1), before));
  display.put_image(40, 60, image, PutMode::Xor);
  EXPECT_TRUE(std::ranges::equal(display.page(1), before));
}

TEST_F(DisplayTest, Mode13PicturesAreOneBytePerPixelWithAnEightfoldWidthField) {
  display.set_screen_mode(13);
  // 3 x 2 pixels: width field 24, then 6 bytes (3 words).
  const std::vector<std::int16_t> image = {24, 2, 0x0201, 0x0403, 0x0605};
  display.put_image(317, 198, image, PutMode::Copy);
  // Words are read low byte first and rows have no padding, so the bytes run 1 to 6. The second
  // word, 0x0403, holds the end of the top row and the start of the next.
  EXPECT_EQ(pixel(0, 317, 198), 1);
  EXPECT_EQ(pixel(0, 319, 198), 3);
  EXPECT_EQ(pixel(0, 317, 199), 4);
  EXPECT_EQ(pixel(0, 319, 199), 6);
  display.put_image(0, 0, image, PutMode::CopyInverted);
  // All 8 bits are inverted here, 255 - 1, where mode 9 inverts only its 4.
  EXPECT_EQ(pixel(0, 0, 0), 254);
  expect_refused([&] { display.put_image(318, 0, image, PutMode::Copy); }, "past the right edge");
  const std::vector<std::int16_t> seven = {7, 1, 0};  // 7 / 8 = 0 pixels wide
  expect_refused([&] { display.put_image(0, 0, seven, PutMode::Copy); }, "width field below 8");
  const std::vector<std::int16_t> too_short = {24, 3, 0, 0, 0, 0};  // 9 bytes need 5 words
  // Together with the two size words the picture would take 7 words, and the array has 6.
  expect_refused([&] { display.put_image(0, 0, too_short, PutMode::Copy); }, "array too short");
}

// --- get_image ---------------------------------------------------------------

TEST_F(DisplayTest, CaptureOrdersItsCornersAndRoundTripsThroughPut) {
  set_mode9();
  std::vector<std::uint8_t> art(639 * 121);
  for (std::size_t i = 0; i < art.size(); ++i)
    art[i] = static_cast<std::uint8_t>((i / 3 + i % 7) % 16);
  // A plane row of 639 pixels is 80 bytes, or 40 words, and its last byte holds only 7 pixels.
  // That byte is the high half of word 2 + 39, so the padding bit looked at in the end is 0x0100.
  const ImageBuffer strip = encode_image(639, 121, art);
  display.put_image(1, 130, strip, PutMode::Copy);

  // The arrays are larger than the picture and filled with -1, so a word written past its end can
  // be found.
  ImageBuffer forward(32002, -1), backward(32002, -1);
  display.get_image(1, 130, 639, 250, forward);
  display.get_image(639, 250, 1, 130, backward);
  EXPECT_EQ(forward, backward);
  // Both corners belong to the picture, so columns 1 to 639 make 639 and rows 130 to 250 make 121.
  EXPECT_EQ(forward[0], 639);
  EXPECT_EQ(forward[1], 121);
  EXPECT_TRUE(std::equal(strip.begin(), strip.end(), forward.begin())) << "19362 words as encoded";
  EXPECT_EQ(forward[19362], -1) << "the rest of the array is untouched";
  // Bit 0 of the last byte of every plane row is padding.
  EXPECT_EQ(static_cast<std::uint16_t>(forward[2 + 39]) & 0x0100, 0);
}

TEST_F(DisplayTest, CaptureRefusesAnArrayTooSmall) {
  set_mode9();
  // 80 bytes in 4 planes over 121 rows are 38720 bytes, or 19360 words, plus 2 for the size.
  ImageBuffer just_right(19362, 0);
  display.get_image(1, 130, 639, 250, just_right);
  ImageBuffer one_short(19361, 7);
  expect_refused([&] { display.get_image(1, 130, 639, 250, one_short); }, "one word short");
  // The size is checked before the first word is written; a capture that stopped halfway would
  // leave other values than 7 here.
  EXPECT_TRUE(std::ranges::all_of(one_short, [](std::int16_t w) { return w == 7; }));
}

TEST_F(DisplayTest, CapturePastTheScreenReadsBlack) {
  set_mode9();
  display.fill_box(0, 0, 639, 349, 9);
  ImageBuffer image(image_words(4, 2));
  // Takes columns -2 to 1 of rows 349 and 350. Only columns 0 and 1 of row 349 are on the screen,
  // hence the two nines. Unlike put_image, a capture across the edge is not refused.
  display.get_image(-2, 349, 1, 350, image);
  int w = 0, h = 0;
  EXPECT_THAT(decode_image(image, w, h), ::testing::ElementsAre(0, 0, 9, 9, 0, 0, 0, 0));
}

TEST_F(DisplayTest, Mode13CaptureWritesBytesAndKeepsTheOddHighByte) {
  display.set_screen_mode(13);
  display.fill_box(0, 0, 2, 0, 200);
  std::vector<std::int16_t> image(4, -1);  // 4 + 3 bytes: the last high byte is not the picture's
  display.get_image(0, 0, 2, 0, image);
  EXPECT_EQ(image[0], 24);
  EXPECT_EQ(image[1], 1);
  // 200 is 0xC8. Read as a signed word the pair would be negative and never equal the constant, so
  // it is converted first.
  EXPECT_EQ(static_cast<std::uint16_t>(image[2]), 0xC8C8);
  EXPECT_EQ(static_cast<std::uint16_t>(image[3]), 0xFFC8);
}

// --- fill_box ----------------------------------------------------------------

TEST_F(DisplayTest, FillClampsToTheScreenAndOrdersCorners) {
  set_mode9();
  struct Case {
    int x1, y1, x2, y2;
    int filled;
  };
  // The first box clamps to columns 0 and 1, which over 21 rows makes 42 pixels. The last three
  // lie wholly outside and must draw nothing; clamping each corner on its own would leave a line
  // along the edge.
  for (const Case& c :
       {Case{1, 300, -25, 320, 2 * 21}, Case{1, 300, 150, 320, 150 * 21},
        Case{150, 320, 1, 300, 150 * 21}, Case{-5, -5, 700, 400, 640 * 350},
        Case{640, 0, 700, 10, 0}, Case{-10, 0, -1, 10, 0}, Case{0, 350, 10, 360, 0}}) {
    display.clear_screen();
    display.fill_box(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(count_not(1, 0), c.filled) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  display.clear_screen();
  display.fill_box(1, 300, -25, 320, 9);
  EXPECT_EQ(pixel(1, 0, 300), 9);
  EXPECT_EQ(pixel(1, 1, 320), 9);
  EXPECT_EQ(pixel(1, 2, 310), 0);
}

TEST_F(DisplayTest, FillColoursKeepTheirLowBitsAndStopAtTheHighest) {
  set_mode9();
  struct Case {
    int colour;
    std::uint8_t mode9, mode13;
  };
  // The low 8 bits count, and mode 9 then stops at 15: 259 becomes 3 in both modes, while 200
  // becomes 15 in mode 9 and stays 200 in mode 13. -1 gives 15 in both, so it is not simply taken
  // as 255.
  const std::vector<Case> cases = {{-1, 15, 15}, {0, 0, 0},       {11, 11, 11},
                                   {16, 15, 16}, {256 + 3, 3, 3}, {200, 15, 200}};
  for (const Case& c : cases) {
    display.fill_box(0, 0, 0, 0, c.colour);
    EXPECT_EQ(pixel(1, 0, 0), c.mode9) << c.colour;
  }
  display.set_screen_mode(13);
  for (const Case& c : cases) {
    display.fill_box(0, 0, 0, 0, c.colour);
    EXPECT_EQ(pixel(0, 0, 0), c.mode13) << c.colour;
  }
}

// --- pages -------------------------------------------------------------------

TEST_F(DisplayTest, CopyPageMakesTheFrameVisible) {
  set_mode9();
  display.fill_box(10, 10, 20, 20, 5);
  EXPECT_EQ(machine.shown().pixels[15 * 640 + 15], 0) << "drawing on page 1 is not shown";
  // Copying a page onto itself must leave it whole, and the copy to page 0 that follows must still
  // carry the box across.
  display.copy_page(1, 1);
  display.copy_page(1, 0);
  EXPECT_TRUE(std::ranges::equal(display.page(0), display.page(1)));
  EXPECT_EQ(machine.shown().pixels[15 * 640 + 15], 5);
  expect_refused([&] { display.copy_page(1, 2); }, "page 2");
  expect_refused([&] { display.copy_page(-1, 0); }, "page -1");
}

TEST_F(DisplayTest, ShowsOnlyWhenWhatTheMonitorShowsChanges) {
  set_mode9();
  struct Step {
    const char* what;
    std::function<void()> call;
    bool shows;
  };
  const ImageBuffer image = solid(8, 8, 4);
  ImageBuffer capture(200);
  // The steps build on one another and cannot be reordered: up to the copy to page 0, drawing goes
  // to the hidden page, and the later switch to page 0 makes the same calls visible. The copy from
  // 1 to 0 must show even though both pages are black by then, so a show follows from what is
  // called, not from a comparison of pixels.
  const std::vector<Step> steps = {
      {"put on page 1", [&] { display.put_image(0, 0, image, PutMode::Copy); }, false},
      {"fill on page 1", [&] { display.fill_box(0, 0, 5, 5, 1); }, false},
      {"get", [&] { display.get_image(0, 0, 5, 5, capture); }, false},
      {"clear page 1", [&] { display.clear_screen(); }, false},
      {"copy 1 to 1", [&] { display.copy_page(1, 1); }, false},
      {"copy 0 to 1", [&] { display.copy_page(0, 1); }, false},
      {"copy 1 to 0", [&] { display.copy_page(1, 0); }, true},
      {"palette", [&] { display.set_palette(1, 9); }, true},
      {"palette -1", [&] { display.set_palette(1, -1); }, false},
      {"mode 9 again", [&] { display.set_screen_mode(9, 1, 0); }, true},
      {"page 0 drawn on and shown", [&] { display.set_screen_mode(9, 0, 0); }, true},
      {"put on the shown page", [&] { display.put_image(0, 0, image, PutMode::Or); }, true},
      {"fill on the shown page", [&] { display.fill_box(0, 0, 1, 1, 2); }, true},
      {"clear the shown page", [&] { display.clear_screen(); }, true},
      {"mode 13", [&] { display.set_screen_mode(13); }, true},
      {"dac", [&] { display.set_dac_colour(1, 2, 3, 4); }, true},
      {"memory", [&] { display.memory_written(); }, true},
      {"back to text", [&] { display.restore_start_mode(); }, true},
      {"text again", [&] { display.restore_start_mode(); }, false},
  };
  for (const Step& step : steps) {
    const int before = shows;
    step.call();
    // The difference must be exact, so a call that shows its picture twice fails as well.
    EXPECT_EQ(shows - before, step.shows ? 1 : 0) << step.what;
  }
}

// --- what is kept between calls ----------------------------------------------

// Pictures are kept decoded between draws; every change to their words, in
// place, must still show.
TEST_F(DisplayTest, PicturesChangedInPlaceDrawAsTheyAreNow) {
  set_mode9();
  const auto attributes = [](int w, int h, int seed) {
    std::vector<std::uint8_t> art(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < art.size(); ++i)
      art[i] = static_cast<std::uint8_t>((i * 5 + i / 7 + seed) % 16);
    return art;
  };
  // Puts the array's picture at (0, 0) and says whether the page shows `art`.
  ImageBuffer array(2601, 0);
  // The page is wiped first, so a picture drawn by an earlier call cannot make this one succeed.
  // The pixels just right of the picture and just below it must stay black, which catches a draw
  // with an outdated, larger size.
  const auto draws = [&](int w, int h, const std::vector<std::uint8_t>& art) {
    display.fill_box(0, 0, 639, 349, 0);
    display.put_image(0, 0, array, PutMode::Copy);
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        if (pixel(1, c, r) != art[static_cast<std::size_t>(r) * w + c]) return false;
      }
    }
    return pixel(1, w, 0) == 0 && pixel(1, 0, h) == 0;
  };
  // Only the front of the array is overwritten: 40 x 10 takes 102 words and 17 x 30 takes 182, so
  // going back to the first size leaves words of the second behind it.
  const auto refill = [&](int w, int h, const std::vector<std::uint8_t>& art) {
    const ImageBuffer words = encode_image(w, h, art);
    std::copy(words.begin(), words.end(), array.begin());  // same array, same address
  };

  std::vector<std::uint8_t> art = attributes(40, 10, 0);
  refill(40, 10, art);
  EXPECT_TRUE(draws(40, 10, art));
  EXPECT_TRUE(draws(40, 10, art)) << "drawn again unchanged";

  // One pixel, the last one: a single bit of the last word.
  art.back() ^= 8;
  refill(40, 10, art);
  EXPECT_TRUE(draws(40, 10, art)) << "last pixel changed";

  // One bit of the first pixel word, written straight into the array.
  array[2] = static_cast<std::int16_t>(array[2] ^ 0x80);
  // Bit 7 of a plane's first byte is the leftmost pixel, and the first plane is worth 1 in the
  // attribute, so the expected pixel flips its lowest bit.
  art[0] ^= 1;
  EXPECT_TRUE(draws(40, 10, art)) << "first plane byte changed";

  // Another size in the same array; the old picture's words stay behind it.
  art = attributes(17, 30, 3);
  refill(17, 30, art);
  EXPECT_TRUE(draws(17, 30, art)) << "refilled with another size";
  art = attributes(40, 10, 0);
  // Same size as before, but the first pixel has its old value again, so the picture decoded last
  // at this size would be wrong.
  art.back() ^= 8;
  refill(40, 10, art);
  EXPECT_TRUE(draws(40, 10, art)) << "back to the first size";

  // Many other pictures in between push the first out of what is kept.
  std::vector<ImageBuffer> others;
  // Twice the limit, so the pictures of the first half are themselves pushed out by the second and
  // must be decoded anew when drawn again below.
  for (std::size_t k = 0; k < 2 * DecodedPictures::kMaxPictures; ++k) {
    others.push_back(solid(8, 1, static_cast<std::uint8_t>(k % 16)));
    display.put_image(0, 100, others.back(), PutMode::Copy);
  }
  EXPECT_TRUE(draws(40, 10, art)) << "after many others";
  for (std::size_t k = 0; k < others.size(); ++k) {
    display.put_image(0, 100, others[k], PutMode::Copy);
    // The attributes differ from one picture to the next, so a mix-up between neighbours shows in
    // a single pixel.
    EXPECT_EQ(pixel(1, 3, 100), k % 16) << "other picture " << k;
  }
}

// copy_page copies only rows drawn since the pages were last made equal, and
// the monitor is told only of those: after every way of drawing, page 0 must
// equal page 1 and the monitor page 0.
TEST_F(DisplayTest, CopiesAndTheMonitorFollowEveryWayOfDrawing) {
  set_mode9();
  const Display& pages = display;  // reading must not count as writing
  Text text(display, failures);
  const ImageBuffer sprite = solid(24, 9, 6);
  const ImageBuffer mask = solid(24, 9, 1);
  ImageBuffer capture(2601);
  struct Step {
    const char* what;
    std::function<void()> draw;
  };
  const std::vector<Step> steps = {
      {"put Copy", [&] { display.put_image(100, 130, sprite, PutMode::Copy); }},
      {"put And and Or",
       [&] {
         // The 9 rows end at 341 + 9 - 1 = 349, so this pair covers the bottom edge of the page,
         // as the Xor below covers the top.
         display.put_image(300, 341, mask, PutMode::And);
         display.put_image(300, 341, sprite, PutMode::Or);
       }},
      {"put Xor at the top", [&] { display.put_image(0, 0, sprite, PutMode::Xor); }},
      {"fill", [&] { display.fill_box(1, 300, 150, 320, 9); }},
      {"fill past the screen", [&] { display.fill_box(-20, 345, 700, 400, 11); }},
      {"text",
       [&] {
         text.locate(23, 60);
         text.print_text("LIVES: ", false);
         text.print_integer(7, true);
       }},
      {"text that scrolls",
       [&] {
         text.locate(24, 1);
         text.print_text("bottom", true);
       }},
      {"capture only", [&] { display.get_image(1, 130, 60, 140, capture); }},
      {"captured picture put back elsewhere",
       [&] { display.put_image(400, 200, capture, PutMode::Copy); }},
      {"nothing", [] {}},
      {"clear", [&] { display.clear_screen(); }},
      {"fill after clear", [&] { display.fill_box(5, 5, 6, 6, 14); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.draw();
    display.copy_page(1, 0);
    EXPECT_TRUE(std::ranges::equal(pages.page(0), pages.page(1)));
    EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, pages.page(0)));
    // Drawn on the shown page, then covered again by the copy of page 1.
    display.set_screen_mode(9, 0, 0);
    // The loop variable is a reference, so its address gives the index of the step. In step 3 the
    // rows are 50 and 25, which fill_box puts in order, so a different set of rows is touched each
    // time.
    display.fill_box(200, 20 + 10 * static_cast<int>(&step - steps.data()), 260, 25, 12);
    EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, pages.page(0)));
    display.set_screen_mode(9, 1, 0);
    // Page 1 has not been drawn on since the last copy, yet rows of page 0 have. The copy must
    // take those rows too, or the box would stay on the screen.
    display.copy_page(1, 0);
    EXPECT_TRUE(std::ranges::equal(pages.page(0), pages.page(1)));
    EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, pages.page(0)));
  }

  // A page written through its writable span: nobody can tell which rows.
  display.page(1)[349 * 640 + 639] = 13;
  // The first and the last row are written, so a copy that followed only the rows noted by drawing
  // calls would miss them.
  display.page(1)[0] = 2;
  display.copy_page(1, 0);
  EXPECT_TRUE(std::ranges::equal(pages.page(0), pages.page(1)));
  EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, pages.page(0)));
}

// Two displays on one monitor: a picture that follows one display's last
// one must not be taken as following the other's.
TEST_F(DisplayTest, TwoDisplaysOnOneMonitorEachShowWhole) {
  Display other(machine, failures);
  set_mode9();
  other.set_screen_mode(9, 1, 0);
  const Display& mine = display;
  const Display& theirs = other;
  display.fill_box(0, 0, 639, 349, 3);
  display.copy_page(1, 0);
  // The monitor still holds the first display's page, all in 3. If only rows 0 to 10 were sent,
  // the rest would stay in that colour instead of turning black.
  other.fill_box(0, 0, 10, 10, 5);
  other.copy_page(1, 0);
  EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, theirs.page(0)));
  display.fill_box(0, 0, 10, 10, 7);
  display.copy_page(1, 0);
  EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, mine.page(0)));
  // Only rows 20 to 30 are new to this display, but the first one has meanwhile painted 7 over
  // rows 0 to 10, so those must be sent again as well.
  other.fill_box(20, 20, 30, 30, 4);
  other.copy_page(1, 0);
  EXPECT_TRUE(std::ranges::equal(machine.shown().pixels, theirs.page(0)));
}

TEST_F(DisplayTest, ClearScreenLeavesTheVisiblePage) {
  set_mode9();
  display.fill_box(0, 0, 639, 349, 3);
  display.copy_page(1, 0);
  display.state().cursor_row = 5;
  display.state().cursor_column = 7;
  display.clear_screen();
  EXPECT_EQ(count_not(1, 0), 0);
  // Only the page drawn on is cleared; the visible one keeps colour 3 until the next copy.
  EXPECT_EQ(count_not(0, 3), 0);
  EXPECT_EQ(display.state().cursor_row, 1);
  EXPECT_EQ(display.state().cursor_column, 1);
  EXPECT_EQ(machine.shown().pixels[1000], 3);
}

}  // namespace
}  // namespace velota

namespace velota {
namespace {

// A desktop without a display cannot show the game's modes.
class BlindMachine : public SimMachine {
 public:
  // Stands for a monitor that can show no size at all, so even modes that Display knows are turned
  // down.
  bool can_show(int, int) override { return false; }
};

TEST(DisplayWithoutMonitor, ModeSetIsRefused) {
  BlindMachine machine;
  Failures failures(machine);
  Display display(machine, failures);
  // The exception leaves the display usable, so the second mode can be tried on the same object,
  // and the mode must still be 0 after both.
  EXPECT_THROW(display.set_screen_mode(9, 1, 0), ProgramEnd);
  EXPECT_THROW(display.set_screen_mode(13), ProgramEnd);
  EXPECT_EQ(display.state().mode, 0);
  EXPECT_NE(machine.output().find("Illegal function call"), std::string::npos);
}

}  // namespace
}  // namespace velota
