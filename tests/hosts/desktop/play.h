// The game played in-process on the desktop machine (SDL's dummy drivers
// unless a test asks for another), driven from a thread of the test's, and
// watched frame by frame: what the game did (jumps, throws, pauses) and what
// the key path gave it.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "game/game_state.h"
#include "hosts/desktop/desktop_app.h"
#include "tests/support/environment.h"
#include "tests/support/game_data.h"
#include "tests/support/sdl_key_events.h"

namespace velota::testing {

using namespace std::chrono_literals;

inline constexpr int kPauseKey = 0x19;  // P's scan code
inline constexpr int kSpaceKey = 0x39;  // the story after a lost game waits for it

// A tap as short as can be: the release right behind the press.
inline void tap(SdlMachine& machine, SDL_Scancode scancode) {
  send_key(machine, scancode, true);
  send_key(machine, scancode, false);
}

// What the game did, frame by frame, as the hooks and the machine tell it.
class Watcher : public GameHooks, public DesktopObserver {
 public:
  struct FrameSeen {
    int frame;
    std::int16_t jump_phase;
    int new_shots;
  };

  void before_frame(int frame) override {
    const std::scoped_lock lock(mutex_);
    current_ = frame;
  }
  void prepare_frame(int frame, GameState& s) override {
    if (frame == lose_in_frame_.load()) s.lives = 0;
  }
  void after_frame(int frame, const GameState& s) override {
    {
      const std::scoped_lock lock(mutex_);
      int new_shots = 0;
      int vanished = 0;
      for (std::size_t k = 1; k < s.shot_x.size(); ++k) {
        if (s.shot_x[k] != 0 && shots_[k] == 0) ++new_shots;
        if (s.shot_x[k] == 0 && shots_[k] != 0) ++vanished;
        shots_[k] = s.shot_x[k];
      }
      // A bomb thrown at a taxi right in front burns it in the same frame
      // and frees its slot at once: only the taxi's 10 points tell, more
      // of them than the bombs that went in that frame can have earned.
      if (new_shots == 0 && s.score - score_ >= 10.0f * static_cast<float>(vanished + 1)) {
        new_shots = 1;
      }
      score_ = s.score;
      frames_.push_back({frame, s.jump_phase, new_shots});
      throws_ += new_shots;
      if (s.jump_phase == 1) ++jumps_;
    }
    changed_.notify_all();
  }
  void key_byte_taken(Nanoseconds, std::uint8_t) override {
    {
      const std::scoped_lock lock(mutex_);
      ++bytes_taken_;
    }
    changed_.notify_all();
  }
  void waiting_for_key(int scan_code) override {
    {
      const std::scoped_lock lock(mutex_);
      if (scan_code == kPauseKey) paused_in_.insert(current_);
      if (scan_code == kSpaceKey) stories_in_.insert(current_);
    }
    changed_.notify_all();
  }

  // Waits until `done` holds (under the lock); a game that never gets there
  // fails the test instead of hanging it.
  bool wait_until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, done);
  }
  bool wait_frames(int count) {
    const std::size_t until = frames().size() + static_cast<std::size_t>(count);
    return wait_until([&] { return frames_.size() >= until; });
  }

  std::vector<FrameSeen> frames() {
    const std::scoped_lock lock(mutex_);
    return frames_;
  }
  // Under the lock, for wait_until.
  const std::vector<FrameSeen>& frames_locked() const { return frames_; }
  int bytes_taken() const { return bytes_taken_; }
  int bytes_taken_so_far() {
    const std::scoped_lock lock(mutex_);
    return bytes_taken_;
  }
  int jumps() const { return jumps_; }
  int throws() const { return throws_; }
  std::size_t pauses() const { return paused_in_.size(); }
  // Frames in which the game was lost and the story waited for Space.
  std::size_t stories() const { return stories_in_.size(); }
  // The game is lost in this frame (its lives set to 0 just before it).
  void lose_in_frame(int frame) { lose_in_frame_ = frame; }
  int current_frame() const { return current_; }
  bool ended() const { return ended_.load(); }
  // The program's run returned.
  void mark_ended() {
    {
      const std::scoped_lock lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int current_ = 0;
  std::atomic<bool> ended_{false};  // read by the driving thread without the lock
  std::array<std::int16_t, 4> shots_{};
  float score_ = 0;
  std::vector<FrameSeen> frames_;
  int bytes_taken_ = 0;
  int jumps_ = 0;   // frames in the first phase of a jump
  int throws_ = 0;  // bombs that took a slot
  std::set<int> paused_in_;
  std::set<int> stories_in_;
  std::atomic<int> lose_in_frame_{-1};
};

// Plays the game in-process while `drive` runs on a thread of its own; the
// window is then closed.
inline void play(const std::function<void(SdlMachine&, Watcher&)>& drive,
                 const char* video_driver = "dummy", const DesktopOptions& options = {}) {
  set_environment("SDL_VIDEODRIVER", video_driver);
  set_environment("SDL_AUDIODRIVER", "dummy");
  TempDir data;
  write_game_data(data.path());
  DesktopApp app(options, data.path());
  Watcher watcher;
  app.machine().set_observer(&watcher);
  std::thread driver([&] {
    drive(app.machine(), watcher);
    app.machine().request_end();
    if (!watcher.wait_until([&] { return watcher.ended(); })) {
      std::cerr << "the game did not end\n";
      std::_Exit(1);
    }
  });
  EXPECT_EQ(app.run(&watcher), 0);
  watcher.mark_ended();
  driver.join();
}

}  // namespace velota::testing
