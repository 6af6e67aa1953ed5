// Ending the game from outside (the window closed, Ctrl+C), in-process on
// SDL's dummy drivers: Escape ends a game at play; a game sitting in a wait
// that Escape cannot end (here the pause) is ended from that wait, and the
// program still runs its termination steps and exits with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "hosts/desktop/desktop_app.h"
#include "tests/hosts/desktop/play.h"
#include "tests/support/game_data.h"

namespace velota {
namespace {

using namespace std::chrono_literals;

using testing::tap;
using testing::Watcher;

struct Case {
  const char* name;
  bool pause_first;
  bool ended_by_force;
};

TEST(DesktopEnd, ClosingEndsThePlayAndEveryWait) {
  testing::set_environment("SDL_VIDEODRIVER", "dummy");
  testing::set_environment("SDL_AUDIODRIVER", "dummy");
  for (const Case& c : {Case{"at play", false, false}, Case{"paused", true, true}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir data;
    testing::write_game_data(data.path());
    DesktopApp app(DesktopOptions{}, data.path());
    Watcher watcher;
    app.machine().set_observer(&watcher);
    std::thread driver([&] {
      // Frames running: the game is at play, past its start.
      EXPECT_TRUE(watcher.wait_frames(3));
      if (c.pause_first) {
        // The pause, once it waits for P again, never looks at Escape.
        tap(app.machine(), SDL_SCANCODE_P);
        EXPECT_TRUE(watcher.wait_until([&] { return watcher.pauses() == 1; }));
      }
      app.machine().request_end();
      if (!watcher.wait_until([&] { return watcher.ended(); })) {
        std::cerr << "the game did not end\n";
        std::_Exit(1);
      }
    });
    const int exit_code = app.run(&watcher);
    watcher.mark_ended();
    driver.join();
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(app.machine().ended_by_force(), c.ended_by_force);
    EXPECT_EQ(app.ending(), std::optional<Ending>(Ending{EndReason::closed}));
    EXPECT_FALSE(app.system().keyboard.handler_installed()) << "the termination steps ran";
    EXPECT_EQ(app.system().display.state().mode, 0);
  }
}

}  // namespace
}  // namespace velota
