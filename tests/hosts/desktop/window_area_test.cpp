// How much of SDL's output the window really shows.
#include "hosts/desktop/window_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace velota {
namespace {

TEST(DesktopWindowArea, TheWindowSystemsSizeBoundsTheOutput) {
  struct Case {
    const char* name;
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

}  // namespace
}  // namespace velota
