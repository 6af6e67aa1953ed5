// Ending the game from outside (the window closed, Ctrl+C), in-process on
// SDL's dummy drivers: Escape ends a game at play; a game sitting in a wait
// that Escape cannot end (here the pause) is ended from that wait, and the
// program still runs its termination steps and exits with 0.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "app/desktop/desktop_app.h"
#include "tests/support/game_data.h"
#include "tests/support/sdl_key_events.h"

namespace velota {
namespace {

using namespace std::chrono_literals;
using testing::send_key;

// Counts the frames as they start.
class FrameCounter : public GameHooks {
 public:
  void before_frame(int frame) override {
    {
      const std::scoped_lock lock(mutex_);
      started_ = frame;
    }
    changed_.notify_all();
  }
  // Waits until a frame after the present one has started.
  bool wait_for_next_frame() {
    std::unique_lock lock(mutex_);
    const int now = started_;
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_ > now; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
};

struct Case {
  const char* name;
  bool pause_first;
  bool ended_by_force;
};

TEST(DesktopEnd, ClosingEndsThePlayAndEveryWait) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const Case& c : {Case{"at play", false, false}, Case{"paused", true, true}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir data;
    testing::write_game_data(data.path());
    DesktopApp app(DesktopOptions{}, data.path());
    FrameCounter frames;
    std::atomic<bool> ended{false};
    std::thread driver([&] {
      std::this_thread::sleep_for(1500ms);
      if (c.pause_first) {
        // P down at the start of a frame starts the pause; let go before its
        // count is done, it then waits for P again and never looks at Escape.
        send_key(app.machine(), SDL_SCANCODE_P, true);
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(frames.wait_for_next_frame());
        std::this_thread::sleep_for(100ms);
        send_key(app.machine(), SDL_SCANCODE_P, false);
        std::this_thread::sleep_for(1000ms);
      }
      app.machine().request_end();
      for (int i = 0; i < 200 && !ended.load(); ++i) std::this_thread::sleep_for(50ms);
      if (!ended.load()) {
        std::cerr << "the game did not end\n";
        std::_Exit(1);
      }
    });
    const int exit_code = app.run(&frames);
    ended.store(true);
    driver.join();
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(app.machine().ended_by_force(), c.ended_by_force);
    EXPECT_EQ(app.machine().ending(), std::optional<Ending>(Ending{EndReason::closed}));
    EXPECT_FALSE(app.system().keyboard.handler_installed()) << "the termination steps ran";
    EXPECT_EQ(app.system().display.state().mode, 0);
  }
}

}  // namespace
}  // namespace velota
