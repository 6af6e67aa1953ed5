// How often the desktop's game thread sleeps, in the real window under X:
// standing at level 1 a frame comes every fifth tick of the clock, and the
// game waits for every tick between, but the thread sleeps once a frame;
// the waits between end at once as it catches up. Counts, not durations.
#include <gtest/gtest.h>

#include "hosts/common/wait_stats.h"
#include "tests/hosts/desktop/play.h"
#include "tests/support/x_session.h"

namespace velota {
namespace {

using testing::play;
using testing::Watcher;

TEST(DesktopGameThread, StandingItSleepsOnceAFrameNotEveryTick) {
  testing::XSession x;
  ASSERT_EQ(x.problem(), "");
  constexpr int kFrames = 12;
  WaitStats before, after;
  play(
      [&](SdlMachine& machine, Watcher& watcher) {
        ASSERT_TRUE(watcher.wait_frames(2));
        before = machine.keys().wait_stats();
        ASSERT_TRUE(watcher.wait_frames(kFrames));
        after = machine.keys().wait_stats();
      },
      "x11");
  // A frame at the snapshots' either side may count; a thread woken by
  // every tick would have slept about five times a frame. (A frame that
  // sounds tones also sleeps in its tone waits.)
  EXPECT_LE(after.sleeps_for(WaitFor::clock) - before.sleeps_for(WaitFor::clock), kFrames + 2);
  EXPECT_GE(after.caught_up - before.caught_up, kFrames);
}

}  // namespace
}  // namespace velota

// Leak checking (the sanitizer build): what the X libraries keep for the
// life of the process is theirs (as in the other tests under X).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:libGLdispatch.so\n";
}
