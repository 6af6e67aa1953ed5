// A key held down as a player holds one, under Xvfb with openbox and the X
// server's auto-repeat on, as on every desktop: the repeats it sends some 25
// times a second are neither keys for the game nor work for the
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

// Takes the keyboard from every window, as another program (a screen lock, say) may.
bool focus_elsewhere() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

// velota at play in a window of its own that has the keyboard, on a display
// with a window manager or, with none, whose keyboard focus nobody else moves.
class HeldKeys : public ::testing::Test {
 protected:
  explicit HeldKeys(bool window_manager) : x(window_manager), window_manager_(window_manager) {}

  void SetUp() override {
    ASSERT_EQ(x.problem(), "");
    ASSERT_EQ(auto_repeat_on(), std::optional<bool>(true));
    testing::write_game_data(data.path());
    velota = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{VELOTA_DESKTOP_PATH},
        testing::desktop_environment(data.path(),
                                     {{"SDL_AUDIODRIVER", "dummy"}, {"VELOTA_TRACE_START", "1"}}),
        data.path(), "velota");
    const std::optional<std::string> found = testing::find_window(velota->pid(), kWindowLimit);
    ASSERT_TRUE(found.has_value()) << velota->err();
    window = *found;
    ASSERT_TRUE(focus_window());
    std::this_thread::sleep_for(500ms);  // at play
  }

  bool focus_window() {
    const char* how = window_manager_ ? "windowactivate" : "windowfocus";
    return testing::run_command({"xdotool", how, "--sync", window}).has_value();
  }
  static bool key(const char* how, const char* name) {
    return testing::run_command({"xdotool", how, name}).has_value();
  }
  // Ends the game; what the window said of it.
  WindowCounts end() {
    std::this_thread::sleep_for(300ms);
    testing::end_by_ctrl_c(*velota, kEndLimit);
    const std::optional<WindowCounts> counts = window_counts(velota->err());
    EXPECT_TRUE(counts.has_value()) << velota->err();
    return counts.value_or(WindowCounts{});
  }

  testing::XSession x;
  testing::TempDir data;
  std::unique_ptr<testing::ChildProcess> velota;
  std::string window;

 private:
  bool window_manager_;
};

class DesktopKeyRepeatX11 : public HeldKeys {
 protected:
  DesktopKeyRepeatX11() : HeldKeys(true) {}
};

// A window manager gives the focus back to the window at once (and SDL then
// presses again the key that is still down): without one the focus stays
// where it was sent.
class DesktopKeyRepeatBareX11 : public HeldKeys {
 protected:
  DesktopKeyRepeatBareX11() : HeldKeys(false) {}
};

// Walking right for three seconds: the game gets one press and one
// release, and the window presents no more pictures than the game made;
// the few it draws again are the window system's (shown, exposed), none a
// repeat's.
TEST_F(DesktopKeyRepeatX11, AKeyHeldThreeSecondsIsOnePressAndCostsTheWindowNoPictures) {
  ASSERT_TRUE(key("keydown", "Right"));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(key("keyup", "Right"));
  const WindowCounts counts = end();
  EXPECT_GT(counts.repeats, 20) << "the X server repeated the held key (some 55 times)";
  EXPECT_EQ(counts.pressed, 1);
  EXPECT_EQ(counts.released, 1);
  EXPECT_GT(counts.made, 0);
  EXPECT_LE(counts.presented - counts.again, counts.made);
  EXPECT_LE(counts.again, 3) << "drawn again for the window system only";
}

// A key let go while another window had the keyboard never reaches this
// one as a release: its next press is a press, not a repeat.
TEST_F(DesktopKeyRepeatBareX11, AKeyLetGoWhileTheFocusWasElsewhereIsPressedAgain) {
  ASSERT_TRUE(key("keydown", "Right"));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(focus_elsewhere());
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("keyup", "Right"));
  ASSERT_TRUE(focus_window());
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("keydown", "Right"));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(key("keyup", "Right"));
  const WindowCounts counts = end();
  EXPECT_GT(counts.repeats, 5) << "the first hold repeated";
  EXPECT_EQ(counts.pressed, 2);
}

}  // namespace
}  // namespace velota
