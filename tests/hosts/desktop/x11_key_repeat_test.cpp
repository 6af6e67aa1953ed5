// A key held down as a player holds one, under Xvfb with openbox and the X
// server's auto-repeat on, as on every desktop: the repeats it sends some
// thirty times a second are neither keys for the game nor work for the
// window. What the window did is read from the line it writes at its end
// under VELOTA_TRACE_START.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/desktop_child.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

// Last: its macros (None, Bool, ...) are no names for the headers above.
#include <X11/Xlib.h>

namespace velota {
namespace {

using namespace std::chrono_literals;

constexpr auto kWindowLimit = 20s;
constexpr auto kEndLimit = 10s;

// Whether the X server repeats held keys (the default of every X server).
std::optional<bool> auto_repeat_on() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  XKeyboardState state{};
  XGetKeyboardControl(display, &state);
  XCloseDisplay(display);
  return state.global_auto_repeat == AutoRepeatModeOn;
}

struct WindowCounts {
  long made = 0, presented = 0, again = 0, pressed = 0, released = 0, repeats = 0;
};

std::optional<WindowCounts> window_counts(const std::string& err) {
  static const std::regex line(R"(window: (\d+) pictures made, (\d+) presented, (\d+) again; )"
                               R"(keys (\d+) down, (\d+) up, (\d+) repeats dropped)");
  std::smatch m;
  if (!std::regex_search(err, m, line)) return std::nullopt;
  return WindowCounts{std::stol(m[1]), std::stol(m[2]), std::stol(m[3]),
                      std::stol(m[4]), std::stol(m[5]), std::stol(m[6])};
}

// Walking right for three seconds: the game gets one press and one
// release, and the window presents no more pictures than the game made;
// the few it draws again are the window system's (shown, exposed), none a
// repeat's.
TEST(DesktopKeyRepeatX11, AKeyHeldThreeSecondsIsOnePressAndCostsTheWindowNoPictures) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  ASSERT_EQ(auto_repeat_on(), std::optional<bool>(true));
  testing::TempDir data;
  testing::write_game_data(data.path());
  testing::ChildProcess velota(
      {VELOTA_DESKTOP_PATH},
      testing::desktop_environment(data.path(),
                                   {{"SDL_AUDIODRIVER", "dummy"}, {"VELOTA_TRACE_START", "1"}}),
      data.path(), "velota");
  const std::optional<std::string> window = testing::find_window(velota.pid(), kWindowLimit);
  ASSERT_TRUE(window.has_value()) << velota.err();
  ASSERT_TRUE(testing::run_command({"xdotool", "windowactivate", "--sync", *window}));
  std::this_thread::sleep_for(500ms);  // at play
  ASSERT_TRUE(testing::run_command({"xdotool", "keydown", "Right"}));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(testing::run_command({"xdotool", "keyup", "Right"}));
  std::this_thread::sleep_for(300ms);
  testing::end_by_ctrl_c(velota, kEndLimit);

  const std::optional<WindowCounts> counts = window_counts(velota.err());
  ASSERT_TRUE(counts.has_value()) << velota.err();
  EXPECT_GT(counts->repeats, 20) << "the X server repeated the held key (some 55 times)";
  EXPECT_EQ(counts->pressed, 1);
  EXPECT_EQ(counts->released, 1);
  EXPECT_GT(counts->made, 0);
  EXPECT_LE(counts->presented - counts->again, counts->made);
  EXPECT_LE(counts->again, 3) << "drawn again for the window system only";
}

}  // namespace
}  // namespace velota
