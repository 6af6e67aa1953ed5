// How much of SDL's output the window really shows.
#include "hosts/desktop/window_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace velota {
namespace {

// The expected size is the output scaled by real over sdl on each axis, and never more than the
// output. With output 3200x2400, sdl 1600x1200 and real 1280x960, the width is 3200 * 1280 / 1600
// = 2560 and the height 2400 * 960 / 1200 = 1920.
TEST(DesktopWindowArea, TheWindowSystemsSizeBoundsTheOutput) {
  struct Case {
    const char* name;
    // Output and expected are in pixels, sdl and real in window units; only the ratio of the last
    // two matters. A 0x0 in either means unknown and must give the whole output, not a division by
    // zero or an empty area.
    VisibleSize output, sdl, real, expected;
  };
  const std::vector<Case> cases = {
      {"as SDL thinks", {1280, 960}, {1280, 960}, {1280, 960}, {1280, 960}},
      {"full screen that did not grow the window",
       {1600, 1200},
       {1600, 1200},
       {1280, 960},
       {1280, 960}},
      {"a high-density display: pixels twice the units",
       {2560, 1920},
       {1280, 960},
       {1280, 960},
       {2560, 1920}},
      {"high density, and not grown", {3200, 2400}, {1600, 1200}, {1280, 960}, {2560, 1920}},
      {"a window larger than SDL knows yet: no more than the output",
       {1280, 960},
       {1280, 960},
       {1600, 1200},
       {1280, 960}},
      {"nothing known of SDL's size: the output", {800, 600}, {0, 0}, {640, 480}, {800, 600}},
      {"nothing known of the real size: the output", {800, 600}, {800, 600}, {0, 0}, {800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VisibleSize seen = visible_output(c.output, c.sdl, c.real);
    EXPECT_EQ(seen.w, c.expected.w);
    EXPECT_EQ(seen.h, c.expected.h);
  }
}

// Each axis is cut on its own, so the shape asked for may change: 2000x500 in 1600x1170 becomes
// 1600x500, not 1600x400.
TEST(DesktopWindowArea, AWindowAskedForIsCutToTheScreensUsableArea) {
  struct Case {
    const char* name;
    WindowSize asked;
    // 0x0 stands for an unknown area and sets no limit.
    VisibleSize usable;
    WindowSize expected;
  };
  const std::vector<Case> cases = {
      {"fits", {800, 600}, {1600, 1170}, {800, 600}},
      {"the whole area", {1600, 1170}, {1600, 1170}, {1600, 1170}},
      {"far too large", {16384, 16384}, {1600, 1170}, {1600, 1170}},
      {"too wide only", {2000, 500}, {1600, 1170}, {1600, 500}},
      {"too tall only", {640, 1200}, {1600, 1170}, {640, 1170}},
      {"the area unknown", {16384, 16384}, {0, 0}, {16384, 16384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_within(c.asked, c.usable), c.expected);
  }
}

}  // namespace
}  // namespace velota
