// Short taps reach the game: the key path holds a key's release back until
// the game has read the key since its press. First the rule on the bytes,
// then the whole way from SDL's key events through the desktop machine and
// the key-state table to the game's own reactions (a jump, a throw, the
// pause), in-process on SDL's dummy drivers, with taps of no length at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "hosts/common/tap_keeper.h"
#include "hosts/desktop/desktop_app.h"
#include "tests/hosts/desktop/play.h"
#include "tests/support/game_data.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// ---- The rule on the bytes ----

struct Step {
  enum Kind { push, read, let_go, push_untaken, read_untaken, key_wait } kind;
  Bytes bytes;   // push, let_go
  int code = 0;  // read, key_wait
  Bytes taken;   // what the game may have after the step, all of it
};

Step push(Bytes bytes, Bytes taken) { return {Step::push, std::move(bytes), 0, std::move(taken)}; }
// Bytes that come while the game is between its drain and its read.
Step push_untaken(Bytes bytes) { return {Step::push_untaken, std::move(bytes), 0, {}}; }
Step read(int code, Bytes taken) { return {Step::read, {}, code, std::move(taken)}; }
// The game reads the entry, then takes no byte for a while (the pause's count).
Step read_untaken(int code) { return {Step::read_untaken, {}, code, {}}; }
Step let_go(Bytes bytes, Bytes taken) {
  return {Step::let_go, std::move(bytes), 0, std::move(taken)};
}
// The game begins to wait for this key alone.
Step key_wait(int code, Bytes taken) { return {Step::key_wait, {}, code, std::move(taken)}; }

struct TapCase {
  const char* name;
  std::vector<Step> steps;
};

// After each step the game takes all it may have.
void run(const TapCase& c) {
  SCOPED_TRACE(c.name);
  TapKeeper keeper;
  int number = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE(++number);
    if (step.kind == Step::push_untaken) {
      keeper.push(step.bytes);
      continue;
    }
    if (step.kind == Step::read_untaken) {
      keeper.entry_read(step.code);
      continue;
    }
    if (step.kind == Step::push) keeper.push(step.bytes);
    if (step.kind == Step::let_go) keeper.let_go(step.bytes);
    if (step.kind == Step::read) keeper.entry_read(step.code);
    if (step.kind == Step::key_wait) keeper.key_wait(step.code);
    Bytes taken;
    EXPECT_EQ(keeper.ready(), !step.taken.empty());
    while (const std::optional<std::uint8_t> byte = keeper.pop()) taken.push_back(*byte);
    EXPECT_EQ(taken, step.taken);
  }
}

constexpr int kP = 0x19, kAlt = 0x38, kUp = 0x48, kLeft = 0x4B, kA = 0x1E, kSpace = 0x39;

TEST(DesktopTaps, AReleaseWaitsUntilTheGameHasReadTheKey) {
  const std::vector<TapCase> cases = {
      {"a tap: the press now, the release after the read",
       {push({0x19, 0x99}, {0x19}), read(kP, {0x99}), read(kP, {})}},
      {"a key read while held is let go at once",
       {push({0x19}, {0x19}), read(kP, {}), push({0x99}, {0x99})}},
      {"a read before the press was taken does not count",
       {push_untaken({0x19, 0x99}), read(kP, {0x19}), read(kP, {0x99})}},
      {"reading another key frees nothing",
       {push({0x38, 0xB8}, {0x38}), read(kP, {}), read(kUp, {}), read(kAlt, {0xB8})}},
      {"an extended key stays whole, and other keys pass its held release",
       {push({0xE0, 0x48, 0xE0, 0xC8, 0x38}, {0xE0, 0x48, 0x38}), read(kUp, {0xE0, 0xC8})}},
      {"a sequence split between pushes",
       {push({0xE0}, {}), push({0x48, 0xE0}, {0xE0, 0x48}), push({0xC8}, {}),
        read(kUp, {0xE0, 0xC8})}},
      {"the same key keeps its order behind a held release",
       {push({0x4B, 0xCB, 0xE0, 0x4B}, {0x4B}), read(kLeft, {})}},
      {"tapped again before the read: the game sees one press",
       {push({0x1E}, {0x1E}), push({0x9E, 0x1E, 0x9E}, {}), read(kA, {0x9E}), read(kA, {})}},
      {"a release of a key never pressed goes at once", {push({0xB8}, {0xB8})}},
      {"Pause's six bytes are one press and never held",
       {push({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5})}},
      {"focus lost: every held release goes, and the releases given",
       {push({0x19, 0x99, 0x38}, {0x19, 0x38}), let_go({0xB8}, {0x99, 0xB8})}},
      {"focus lost before the press was even taken",
       {push_untaken({0x19}), let_go({0x99}, {0x19, 0x99})}},
      {"after a focus loss the rule holds again",
       {let_go({}, {}), push({0x19, 0x99}, {0x19}), read(kP, {0x99})}},
  };
  for (const TapCase& c : cases) run(c);
}

// A wait for one key reads no other: what is tapped before or during it
// must not act in the part of the game after it.
TEST(DesktopTaps, AWaitForOneKeyKeepsNoTapOfAnother) {
  const std::vector<TapCase> cases = {
      {"Escape tapped at the story: its held release goes when the wait begins",
       {push({0x01, 0x81}, {0x01}), key_wait(kSpace, {0x81})}},
      {"Escape tapped during the wait is not held",
       {key_wait(kSpace, {}), push({0x01, 0x81}, {0x01, 0x81})}},
      {"a key pressed during the wait and let go after it is not held",
       {key_wait(kSpace, {}), push({0x01}, {0x01}), push({0x39}, {0x39}), read(kSpace, {}),
        push({0x81}, {0x81})}},
      {"the awaited key's tap is kept",
       {key_wait(kSpace, {}), push({0x39, 0xB9}, {0x39}), read(kSpace, {0xB9})}},
      {"an awaited key pressed before the wait keeps its release held",
       {push({0x19, 0x99}, {0x19}), key_wait(kP, {}), read(kP, {0x99})}},
      {"the pause: Up and Alt tapped in its count go before P is read",
       {push_untaken({0xE0, 0x48, 0xE0, 0xC8, 0x38, 0xB8}),
        key_wait(kP, {0xE0, 0x48, 0xE0, 0xC8, 0x38, 0xB8})}},
      {"the pause: a P in its count ends it, and Up's tap beside it is not kept",
       {push_untaken({0xE0, 0x48, 0x19, 0xE0, 0xC8, 0x99}),
        key_wait(kP, {0xE0, 0x48, 0x19, 0xE0, 0xC8}), read(kP, {0x99})}},
      {"the pause: a P tapped in its count ends it though the first P's release was not taken",
       {push({0x19, 0x99}, {0x19}), read_untaken(kP), push_untaken({0x19, 0x99}),
        key_wait(kP, {0x99, 0x19}), read(kP, {0x99})}},
      {"the story: Space tapped twice before the wait is one press",
       {push({0x39, 0xB9}, {0x39}), push_untaken({0x39, 0xB9}), key_wait(kSpace, {}),
        read(kSpace, {0xB9})}},
      {"once the awaited key is read down, taps are kept again",
       {key_wait(kSpace, {}), push({0x39}, {0x39}), read(kSpace, {}), push({0x38, 0xB8}, {0x38}),
        read(kAlt, {0xB8})}},
      {"the awaited key read up leaves the wait under way",
       {key_wait(kSpace, {}), read(kSpace, {}), push({0x38, 0xB8}, {0x38, 0xB8})}},
      {"reading another key ends the wait",
       {key_wait(kP, {}), read(kUp, {}), push({0x38, 0xB8}, {0x38}), read(kAlt, {0xB8})}},
  };
  for (const TapCase& c : cases) run(c);
}

// Play never reads Space: a Space tapped in play stays unread until the
// story after the next lost game, maybe minutes later. Only a tap after the
// game's last reads counts for the wait; a key held across its start does.
TEST(DesktopTaps, OnlyARecentTapOfTheAwaitedKeyCountsForTheWait) {
  const std::vector<TapCase> cases = {
      {"Space tapped in play, other keys read since: let go at the story",
       {push({0x39, 0xB9}, {0x39}), read(kUp, {}), read(kAlt, {}), key_wait(kSpace, {0xB9}),
        read(kSpace, {})}},
      {"Space tapped after the last reads, just before the story: kept",
       {read(kUp, {}), push({0x39, 0xB9}, {0x39}), key_wait(kSpace, {}), read(kSpace, {0xB9})}},
      {"Space tapped in play and again after the last reads: the second tap counts",
       {push({0x39, 0xB9}, {0x39}), read(kUp, {}), push({0x39, 0xB9}, {}), key_wait(kSpace, {}),
        read(kSpace, {0xB9})}},
      {"Space held across the story's start, let go before it is read: kept",
       {push({0x39}, {0x39}), read(kUp, {}), key_wait(kSpace, {}), push({0xB9}, {}),
        read(kSpace, {0xB9})}},
      {"Space held across the story's start and still down when read",
       {push({0x39}, {0x39}), read(kUp, {}), key_wait(kSpace, {}), read(kSpace, {}),
        push({0xB9}, {0xB9})}},
      {"an old Space let go at the story, a new tap in it is kept",
       {push({0x39, 0xB9}, {0x39}), read(kUp, {}), key_wait(kSpace, {0xB9}), read(kSpace, {}),
        push({0x39, 0xB9}, {0x39}), read(kSpace, {0xB9})}},
  };
  for (const TapCase& c : cases) run(c);
}

TEST(DesktopTaps, KeysTheGameNeverReadsPileNothingUp) {
  TapKeeper keeper;
  for (int tap = 0; tap < 1000; ++tap) {
    const Bytes a_tap = {0x1E, 0x9E};
    keeper.push(a_tap);
    while (keeper.pop()) {
    }
  }
  EXPECT_LE(keeper.waiting(), 1u) << "one release held back, whatever the number of taps";
}

// ---- The whole key path, to the game ----

using testing::play;
using testing::send_key;
using testing::tap;
using testing::Watcher;

constexpr int kTaps = 5;

// Each tap is awaited until the game acts on it; one it never acts on fails
// the test after a long while, however slowly a busy machine runs it.
TEST(DesktopTaps, EveryTapOfUpStartsAJump) {
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    for (int i = 1; i <= kTaps; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(watcher.frames().back().jump_phase, 0) << "on the road";
      tap(machine, SDL_SCANCODE_UP);
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.jumps() == i; })) << "jumped";
      ASSERT_TRUE(watcher.wait_frames(4)) << "back on the road";
    }
    EXPECT_EQ(watcher.jumps(), kTaps) << "no jump of its own";
  });
}

TEST(DesktopTaps, EveryTapOfAltThrows) {
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    for (int i = 1; i <= kTaps; ++i) {
      SCOPED_TRACE(i);
      tap(machine, SDL_SCANCODE_LALT);
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.throws() == i; })) << "thrown";
      // Let the bomb fly off, so that a slot is free for the next.
      ASSERT_TRUE(watcher.wait_frames(7));
    }
    EXPECT_EQ(watcher.throws(), kTaps);
  });
}

TEST(DesktopTaps, EveryTapOfPPausesAndTheNextResumes) {
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    for (std::size_t i = 1; i <= kTaps; ++i) {
      SCOPED_TRACE(i);
      tap(machine, SDL_SCANCODE_P);
      ASSERT_TRUE(watcher.wait_until([&] { return watcher.pauses() == i; })) << "paused";
      const int paused_frame = watcher.current_frame();
      tap(machine, SDL_SCANCODE_P);
      ASSERT_TRUE(watcher.wait_until([&] {
        return !watcher.frames_locked().empty() &&
               watcher.frames_locked().back().frame > paused_frame;
      })) << "resumed";
      ASSERT_TRUE(watcher.wait_frames(2));
    }
    EXPECT_EQ(watcher.pauses(), static_cast<std::size_t>(kTaps)) << "no pause of its own";
  });
}

// The story after a lost game waits for Space alone: an Escape tapped there
// does nothing, and the Space that starts the next game does not end it.
TEST(DesktopTaps, AnEscapeTappedAtTheStoryIsNotKeptForTheNextGame) {
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    watcher.lose_in_frame(static_cast<int>(watcher.frames().size()) + 2);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.stories() == 1; }));
    const int taken = watcher.bytes_taken_so_far();
    tap(machine, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() > taken; }))
        << "the table has Escape down";
    tap(machine, SDL_SCANCODE_SPACE);
    const std::size_t lost_at = watcher.frames().size();
    ASSERT_TRUE(watcher.wait_until(
        [&] { return watcher.ended() || watcher.frames_locked().size() >= lost_at + 10; }));
    EXPECT_FALSE(watcher.ended()) << "the next game went on";
  });
}

// The pause waits for P alone: Up and Alt tapped in it are not kept, so no
// jump and no throw come after it; P's tap that resumes is.
TEST(DesktopTaps, UpAndAltTappedInThePauseDoNotActAfterIt) {
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    tap(machine, SDL_SCANCODE_P);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.pauses() == 1; }));
    const int paused_frame = watcher.current_frame();
    const int taken = watcher.bytes_taken_so_far();
    tap(machine, SDL_SCANCODE_UP);
    tap(machine, SDL_SCANCODE_LALT);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() >= taken + 3; }))
        << "both presses (E0 48, 38) in the table";
    tap(machine, SDL_SCANCODE_P);
    ASSERT_TRUE(watcher.wait_until([&] {
      return !watcher.frames_locked().empty() &&
             watcher.frames_locked().back().frame > paused_frame + 6;
    })) << "resumed";
    EXPECT_EQ(watcher.jumps(), 0);
    EXPECT_EQ(watcher.throws(), 0);
  });
}

// Held, Up jumps again each time the pedestrian is back on the road, as it
// always did; once let go, no jump starts any more.
TEST(DesktopTaps, HeldUpKeepsItsRhythmAndStopsWhenLetGo) {
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    send_key(machine, SDL_SCANCODE_UP, true);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() >= 2; }));
    const std::size_t held_from = watcher.frames().size();
    ASSERT_TRUE(watcher.wait_frames(13));
    send_key(machine, SDL_SCANCODE_UP, false);
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() >= 4; }));
    const std::size_t let_go_at = watcher.frames().size();
    ASSERT_TRUE(watcher.wait_frames(8));
    const std::vector<Watcher::FrameSeen> frames = watcher.frames();
    // The first frame that read Up held starts the jump; then 2, 3, down, again.
    std::size_t first = held_from;
    while (frames[first].jump_phase != 1) ++first;
    ASSERT_LE(first, held_from + 1);
    for (std::size_t f = first; f < let_go_at; ++f) {
      EXPECT_EQ(frames[f].jump_phase, static_cast<int>((f - first + 1) % 4)) << "frame " << f;
    }
    // A jump under way lands; none starts after the frame that took the release.
    for (std::size_t f = let_go_at + 4; f < frames.size(); ++f) {
      EXPECT_EQ(frames[f].jump_phase, 0) << "frame " << f;
    }
  });
}

TEST(DesktopTaps, F12AndF11NeverReachTheGame) {
  testing::TempDir pictures;
  setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
  play([](SdlMachine& machine, Watcher& watcher) {
    ASSERT_TRUE(watcher.wait_frames(2));
    tap(machine, SDL_SCANCODE_F12);
    tap(machine, SDL_SCANCODE_F11);
    tap(machine, SDL_SCANCODE_LEFT);  // a key the game gets, behind them
    ASSERT_TRUE(watcher.wait_until([&] { return watcher.bytes_taken() >= 2; }));
    ASSERT_TRUE(watcher.wait_frames(3));
    EXPECT_EQ(watcher.bytes_taken(), 4) << "Left's press and release (E0 4B, E0 CB) alone";
  });
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_FALSE(std::filesystem::is_empty(pictures.path())) << "the screenshot";
}

// As a player taps: keys of 30 ms through the X server's test extension
// (xdotool) into the window that has the focus, under a window manager.
TEST(DesktopTaps, UnderXThirtyMillisecondTapsOfUpAltAndPActEveryTime) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  const auto xtap = [](const char* key) {
    return testing::run_command({"xdotool", "keydown", key, "sleep", "0.03", "keyup", key})
        .has_value();
  };
  play(
      [&](SdlMachine&, Watcher& watcher) {
        const std::optional<std::string> window = testing::find_window(getpid(), 20s);
        ASSERT_TRUE(window.has_value());
        ASSERT_TRUE(testing::run_command({"xdotool", "windowactivate", "--sync", *window}));
        ASSERT_TRUE(watcher.wait_frames(2));
        for (int i = 1; i <= kTaps; ++i) {
          SCOPED_TRACE(i);
          ASSERT_TRUE(xtap("Up"));
          ASSERT_TRUE(watcher.wait_until([&] { return watcher.jumps() == i; })) << "jumped";
          ASSERT_TRUE(watcher.wait_frames(4)) << "back on the road";
        }
        for (int i = 1; i <= kTaps; ++i) {
          SCOPED_TRACE(i);
          ASSERT_TRUE(xtap("Alt_L"));
          ASSERT_TRUE(watcher.wait_until([&] { return watcher.throws() == i; })) << "thrown";
          ASSERT_TRUE(watcher.wait_frames(7));
        }
        for (std::size_t i = 1; i <= kTaps; ++i) {
          SCOPED_TRACE(i);
          ASSERT_TRUE(xtap("p"));
          ASSERT_TRUE(watcher.wait_until([&] { return watcher.pauses() == i; })) << "paused";
          const int paused_frame = watcher.current_frame();
          ASSERT_TRUE(xtap("p"));
          ASSERT_TRUE(watcher.wait_until([&] {
            return !watcher.frames_locked().empty() &&
                   watcher.frames_locked().back().frame > paused_frame;
          })) << "resumed";
          ASSERT_TRUE(watcher.wait_frames(2));
        }
      },
      "x11");
}

}  // namespace
}  // namespace velota

// Leak checking (the sanitizer build): what the X libraries keep for the
// life of the process (D-Bus's connection that SDL opens, Mesa's GLX state)
// is theirs; slow unwinding lets the checker see whose it is.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:libGLdispatch.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
