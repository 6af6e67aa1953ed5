// The hosts' one picture path: a host converts only the rows the display
// says it drew, yet ends up with the colours of the whole picture.
#include "hosts/common/coloured_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosts/sim/sim_machine.h"
#include "platform/display.h"
#include "platform/failure.h"

namespace velota {
namespace {

// A host that converts every picture it is shown, as the desktop and the
// page do, beside a picture converted whole for each show.
class ColouringMachine : public SimMachine {
 public:
  // The member converter lives across all shows and may convert just the drawn rows. A new one has
  // no earlier picture to build on, so it converts everything and gives the colours to compare
  // with. They are copied into whole because fresh is gone when show returns.
  void show(const Picture& picture) override {
    const ColourLookup lookup = argb_lookup(picture.palette);
    converted_whole = coloured.take(picture, lookup);
    ColouredPicture fresh;
    fresh.take(picture, lookup);
    whole.assign(fresh.colours().begin(), fresh.colours().end());
    ++shows;
  }

  ColouredPicture coloured;
  // What take returned for the latest show, so a step that shows several pictures is judged by its
  // last one.
  bool converted_whole = false;
  std::vector<std::uint32_t> whole;
  int shows = 0;
};

TEST(ColouredPicture, ConvertingTheDrawnRowsGivesTheWholePicture) {
  ColouringMachine machine;
  Failures failures{machine};
  Display display{machine, failures};
  struct Step {
    std::string what;
    std::function<void()> draw;
    bool whole;  // converted whole
  };
  // The steps run in order on one display, so each starts from the mode, page and colours the one
  // before left. A palette change recolours pixels in rows nobody drew, and a page switch replaces
  // the picture, so both need a whole conversion.
  const std::vector<Step> steps = {
      {"the 640x350 mode", [&] { display.set_screen_mode(9, 0, 0); }, true},
      {"a box", [&] { display.fill_box(20, 30, 60, 40, 4); }, false},
      {"a box over it", [&] { display.fill_box(25, 35, 300, 36, 5); }, false},
      {"the same box again", [&] { display.fill_box(25, 35, 300, 36, 5); }, false},
      {"another colour", [&] { display.set_palette(5, 2); }, true},
      {"a box after the colours", [&] { display.fill_box(0, 340, 639, 349, 7); }, false},
      {"drawn on the hidden page, then copied over",
       [&] {
         // Page 1 is drawn on while page 0 stays shown; the copy then brings the box into the
         // shown page.
         display.set_screen_mode(std::nullopt, 1, 0);
         display.fill_box(100, 100, 110, 300, 9);
         display.copy_page(1, 0);
       },
       false},
      {"the other page shown", [&] { display.set_screen_mode(std::nullopt, 1, 1); }, true},
      {"the 320x200 mode", [&] { display.set_screen_mode(13); }, true},
      {"its memory written",
       [&] {
         // Fills rows 50 to 52, bytes 16000 to 16959, without a drawing call, so memory_written
         // has to announce the change.
         std::fill_n(display.memory13().begin() + 320 * 50, 320 * 3, std::uint8_t{200});
         display.memory_written();
       },
       true},
      {"back to the 640x350 mode", [&] { display.set_screen_mode(9, 0, 0); }, true},
      {"a box in it", [&] { display.fill_box(1, 1, 2, 2, 3); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before drawing, so that a step that shows nothing fails instead of being judged by the
    // previous step's result.
    const int shows = machine.shows;
    step.draw();
    ASSERT_GT(machine.shows, shows) << "shown";
    EXPECT_EQ(machine.converted_whole, step.whole);
    EXPECT_TRUE(std::ranges::equal(machine.coloured.colours(), machine.whole));
  }
}

// A picture of 4x4, numbered as the display numbers them, with the rows
// flagged that it says were drawn since the picture before.
struct Shown {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16, 1);
  std::vector<Rgb> palette = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}};
  bool drawn[4] = {};
  // A follows of 0 names no earlier picture, so the row flags are left out.
  Picture picture(std::uint64_t number, std::uint64_t follows) const {
    Picture p{4, 4, pixels, palette, number, follows};
    if (follows != 0) p.changed_rows = drawn;
    return p;
  }
};

TEST(ColouredPicture, TakesOnlyTheRowsThePictureFlags) {
  ColouredPicture coloured;
  Shown shown;
  const ColourLookup lookup = argb_lookup(shown.palette);
  EXPECT_TRUE(coloured.take(shown.picture(1, 0), lookup));
  EXPECT_EQ(coloured.colours()[5], lookup[1]);

  shown.pixels[1 * 4 + 2] = 2;  // drawn and flagged
  shown.pixels[3 * 4 + 0] = 2;  // changed behind the display's back
  shown.drawn[1] = true;
  EXPECT_FALSE(coloured.take(shown.picture(2, 1), lookup));
  // All of row 1 is flagged, but just the pixel that differs is reported: x 2, y 1, one wide and
  // one high.
  EXPECT_EQ(coloured.changes(), (std::vector<PixelRect>{{2, 1, 1, 1}}));
  EXPECT_EQ(coloured.colours()[1 * 4 + 2], lookup[2]);
  EXPECT_EQ(coloured.colours()[3 * 4 + 0], lookup[1]) << "a row not flagged is not looked at";

  // The last picture taken was 2 and this one follows 3, so its flags cannot tell what picture 3
  // changed.
  EXPECT_TRUE(coloured.take(shown.picture(4, 3), lookup)) << "a picture missed in between";
  EXPECT_EQ(coloured.colours()[3 * 4 + 0], lookup[2]);

  // Leaves rows 0 and 1 and half of row 2. The numbers still follow on from 4, yet the missing
  // pixels force a whole conversion.
  shown.pixels.resize(10);
  EXPECT_TRUE(coloured.take(shown.picture(5, 4), lookup)) << "short of pixels";
  EXPECT_EQ(coloured.colours()[15], lookup[0]) << "what is missing is colour 0";
  // Pixels 10 to 15 come back as 2, but row 3 is still not flagged. Converting the flagged row
  // alone would leave pixel 15 at colour 0.
  shown.pixels.resize(16, 2);
  EXPECT_TRUE(coloured.take(shown.picture(6, 5), lookup)) << "after a picture short of pixels";
  EXPECT_EQ(coloured.colours()[15], lookup[2]);
}

TEST(ColouredPicture, LookupsPackTheColoursForTheirScreens) {
  const std::vector<Rgb> palette = {{1, 2, 3}};
  EXPECT_EQ(argb_lookup(palette)[0], 0xFF010203u);
  EXPECT_EQ(argb_lookup(palette)[1], 0xFF000000u) << "past the palette: black";
  // Looked at as bytes in memory, so the expected order red, green, blue, alpha holds whatever the
  // byte order of the machine.
  const std::uint32_t rgba = rgba_bytes_lookup(palette)[0];
  std::uint8_t bytes[4];
  std::memcpy(bytes, &rgba, sizeof bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{1, 2, 3, 255}));
}

}  // namespace
}  // namespace velota
