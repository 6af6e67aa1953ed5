// The desktop's picture drawn on the processor: a frame repaints only what
// depends on what changed since the frame before, and the window must end
// up exactly as if every frame had been painted whole, with every pixel
// that changed inside the rectangles reported for the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <valarray>
#include <vector>

#include "hosts/common/coloured_picture.h"
#include "hosts/desktop/frame_exchange.h"
#include "hosts/desktop/window_painter.h"

namespace velota {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

ColourLookup lookup_of(const std::array<Rgb, 256>& palette) {
  ColourLookup lookup;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    lookup[i] = 0xFF000000u | std::uint32_t{palette[i].r} << 16 | std::uint32_t{palette[i].g} << 8 |
                palette[i].b;
  }
  return lookup;
}

std::array<Rgb, 256> palette_from(int seed) {
  std::array<Rgb, 256> palette;
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<std::uint32_t>((i + 1) * 2654435761u + seed * 40503u);
    palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(c >> 24),
                                            static_cast<std::uint8_t>(c >> 16),
                                            static_cast<std::uint8_t>(c >> 8)};
  }
  return palette;
}

// Every frame made or changed gets a number of its own, as the display's
// pictures do.
std::uint64_t last_number = 0;

KeptPicture frame_of(int w, int h, int seed) {
  KeptPicture f;
  f.width = w;
  f.height = h;
  f.picture_number = ++last_number;
  f.pixels.resize(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < f.pixels.size(); ++i) {
    f.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / static_cast<std::size_t>(w) * 3) % 16);
  }
  f.palette = palette_from(seed);
  return f;
}

// The frame made the next picture, following the one it was: no row drawn yet.
void follow_on(KeptPicture& f) {
  f.follows = f.picture_number;
  f.picture_number = ++last_number;
  f.changed_rows = std::valarray<bool>(false, static_cast<std::size_t>(f.height));
}

// Draws a rectangle and flags its rows, as the display does.
void fill(KeptPicture& f, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) f.pixels[static_cast<std::size_t>(y * f.width + x)] = colour;
    if (static_cast<std::size_t>(y) < f.changed_rows.size())
      f.changed_rows[static_cast<std::size_t>(y)] = true;
  }
}

struct Window {
  int w, h;
  std::vector<std::uint32_t> pixels;
  Window(int width, int height)
      : w(width), h(height), pixels(static_cast<std::size_t>(width * height), 0x12345678u) {}
  WindowPixels out() { return {pixels.data(), w, w, h, kBlack}; }
};

// The frame painted whole by a painter that has seen nothing before.
std::vector<std::uint32_t> painted_whole(const KeptPicture& frame, int w, int h, bool sharp) {
  WindowPainter painter(sharp, 4096);
  Window window(w, h);
  painter.take(frame.picture(), lookup_of(frame.palette));
  painter.paint(window.out(), false);
  return window.pixels;
}

bool inside(const std::vector<PixelRect>& rects, int x, int y) {
  for (const PixelRect& r : rects) {
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  }
  return false;
}

struct Step {
  std::string what;
  std::function<void(KeptPicture&)> change;  // of the frame before
};

// A game's frames: figures moving in a strip, a bar growing, nothing at all,
// other colours, another mode and back, the text mode.
std::vector<Step> steps() {
  return {
      {"first frame", [](KeptPicture&) {}},
      {"one pixel", [](KeptPicture& f) { fill(f, 9, 5, 10, 6, f.pixels[5 * 64 + 9] ^ 1); }},
      {"a figure in the strip", [](KeptPicture& f) { fill(f, 20, 12, 27, 22, 3); }},
      {"the figure moves on",
       [](KeptPicture& f) {
         fill(f, 20, 12, 27, 22, 0);
         fill(f, 22, 12, 29, 22, 3);
       }},
      {"two bands apart",
       [](KeptPicture& f) {
         fill(f, 0, 0, 5, 2, 9);
         fill(f, 55, 30, 64, 35, 10);
       }},
      {"the edges",
       [](KeptPicture& f) {
         fill(f, 63, 0, 64, 35, 11);
         fill(f, 0, 34, 64, 35, 12);
       }},
      {"nothing changed", [](KeptPicture&) {}},
      {"a row drawn the same as before",
       [](KeptPicture& f) { fill(f, 0, 7, 64, 8, f.pixels[7 * 64]); }},
      {"one colour changed",
       [](KeptPicture& f) {
         f.palette[3] = {255, 255, 255};
       }},
      {"a change after the colours", [](KeptPicture& f) { fill(f, 30, 5, 40, 6, 3); }},
      {"the other mode", [](KeptPicture& f) { f = frame_of(32, 20, 5); }},
      {"a change in it", [](KeptPicture& f) { fill(f, 4, 4, 6, 19, 200); }},
      {"the text mode", [](KeptPicture& f) { f = KeptPicture{}; }},
      {"back, with fewer pixels than its size",
       [](KeptPicture& f) {
         f = frame_of(64, 35, 6);
         f.pixels.resize(64 * 30);
       }},
      {"then all of them", [](KeptPicture& f) { f.pixels.resize(64 * 35, 1); }},
  };
}

struct Output {
  int w, h;
  bool sharp;
};

TEST(DesktopWindowPainter, PaintingOnlyTheChangesEqualsPaintingEverything) {
  const std::vector<Output> outputs = {
      {128, 96, false},   // whole factors 2 x 3, then down to the area
      {100, 75, false},   // 2 x 3, then 128 x 105 down to 100 x 75
      {400, 200, false},  // letterboxed left and right
      {96, 120, false},   // black above and below
      {60, 45, false},    // smaller than the picture
      {128, 96, true},    // nearest-neighbour only
      {100, 75, true},
  };
  for (const Output& o : outputs) {
    WindowPainter painter(o.sharp, 4096);
    Window window(o.w, o.h);
    KeptPicture frame = frame_of(64, 35, 1);
    for (const Step& step : steps()) {
      SCOPED_TRACE(testing::Message()
                   << o.w << "x" << o.h << (o.sharp ? " sharp" : "") << ", " << step.what);
      follow_on(frame);
      step.change(frame);
      const std::vector<std::uint32_t> before = window.pixels;
      painter.take(frame.picture(), lookup_of(frame.palette));
      const std::vector<PixelRect> written = painter.paint(window.out(), false);
      const std::vector<std::uint32_t> whole = painted_whole(frame, o.w, o.h, o.sharp);
      // Painted whole, every pixel is the picture's or black: none is left
      // of what the window held before.
      EXPECT_EQ(std::count(whole.begin(), whole.end(), 0x12345678u), 0);
      int wrong = 0, unreported = 0;
      for (int y = 0; y < o.h; ++y) {
        for (int x = 0; x < o.w; ++x) {
          const auto i = static_cast<std::size_t>(y * o.w + x);
          wrong += window.pixels[i] != whole[i];
          unreported += window.pixels[i] != before[i] && !inside(written, x, y);
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(unreported, 0);
    }
  }
}

TEST(DesktopWindowPainter, RepaintsOnlyAroundTheChange) {
  WindowPainter painter(false, 4096);
  Window window(128, 96);
  KeptPicture frame = frame_of(64, 35, 1);
  painter.take(frame.picture(), lookup_of(frame.palette));
  EXPECT_EQ(painter.paint(window.out(), false), (std::vector<PixelRect>{{0, 0, 128, 96}}));

  follow_on(frame);
  painter.take(frame.picture(), lookup_of(frame.palette));
  EXPECT_TRUE(painter.paint(window.out(), false).empty()) << "the same frame again";

  follow_on(frame);
  fill(frame, 30, 10, 31, 11, frame.pixels[10 * 64 + 30] ^ 1);
  painter.take(frame.picture(), lookup_of(frame.palette));
  const std::vector<PixelRect> written = painter.paint(window.out(), false);
  ASSERT_EQ(written.size(), 1u);
  // Two window columns per picture column, and the linear step blends a
  // neighbour in on each side; 96 / 35 rows per picture row.
  EXPECT_LE(written[0].w, 4);
  EXPECT_LE(written[0].h, 5);

  EXPECT_EQ(painter.paint(window.out(), true), (std::vector<PixelRect>{{0, 0, 128, 96}}))
      << "lost pixels are painted whole";
  EXPECT_TRUE(painter.paint(window.out(), false).empty()) << "no new frame";
}

TEST(DesktopColouredPicture, ChangedRowsComeInRunsWithTheirChangedColumns) {
  ColouredPicture picture;
  KeptPicture frame = frame_of(16, 8, 1);
  const ColourLookup lookup = lookup_of(frame.palette);
  EXPECT_TRUE(picture.take(frame.picture(), lookup));
  follow_on(frame);
  EXPECT_FALSE(picture.take(frame.picture(), lookup));
  EXPECT_TRUE(picture.changes().empty());

  follow_on(frame);
  fill(frame, 3, 1, 5, 3, 14);   // rows 1-2, columns 3-4
  fill(frame, 9, 3, 10, 4, 14);  // row 3, column 9: joins the run
  fill(frame, 0, 6, 1, 7, 14);   // row 6 alone
  EXPECT_FALSE(picture.take(frame.picture(), lookup));
  EXPECT_EQ(picture.changes(), (std::vector<PixelRect>{{3, 1, 7, 3}, {0, 6, 1, 1}}));
  EXPECT_EQ(picture.colours()[1 * 16 + 3], lookup[14]);

  follow_on(frame);
  frame.palette[0] = {1, 2, 3};
  EXPECT_TRUE(picture.take(frame.picture(), lookup_of(frame.palette))) << "other colours";
}

// Pictures published faster than the window takes them: the one it takes
// carries the rows of every one it never saw, so converting that one
// alone leaves the same colours as converting them all.
TEST(DesktopFrames, AFrameTakenAfterSkippedOnesHasTheirRowsToo) {
  struct Case {
    const char* what;
    std::function<void(KeptPicture&)> between;  // a skipped picture's change
    bool whole;                                 // the frame taken is converted whole
  };
  const Case cases[] = {
      {"rows drawn in skipped pictures", [](KeptPicture& f) { fill(f, 2, 1, 4, 2, 9); }, false},
      {"a skipped picture that followed nothing", [](KeptPicture& f) { f.follows = 0; }, true},
      {"other colours in a skipped picture",
       [](KeptPicture& f) {
         f.palette[9] = {1, 1, 1};
       },
       true},
      {"another size in a skipped picture", [](KeptPicture& f) { f = frame_of(8, 4, 3); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameExchange exchange;
    ColouredPicture coloured;
    KeptPicture frame = frame_of(16, 8, 1);
    exchange.publish(frame.picture(), 1);
    coloured.take(exchange.take()->picture(), lookup_of(frame.palette));

    follow_on(frame);
    fill(frame, 0, 5, 16, 6, 3);
    exchange.publish(frame.picture(), 2);
    follow_on(frame);
    c.between(frame);
    exchange.publish(frame.picture(), 3);
    follow_on(frame);
    fill(frame, 1, 3, 2, 4, 4);
    exchange.publish(frame.picture(), 4);

    const KeptPicture* taken = exchange.take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->number, 4u);
    EXPECT_EQ(coloured.take(taken->picture(), lookup_of(taken->palette)), c.whole);
    ColouredPicture fresh;
    fresh.take(taken->picture(), lookup_of(taken->palette));
    EXPECT_TRUE(std::ranges::equal(coloured.colours(), fresh.colours()));
  }
}

}  // namespace
}  // namespace velota
