// The recorder gives the game a clock of its own, which starts at 0 when
// the recorder is made: what the game tells the host about its time is
// moved onto the host's clock.
#include "hosts/common/replay/replay_recorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "hosts/sim/sim_machine.h"
#include "platform/clock.h"

namespace velota {
namespace {

constexpr Nanoseconds kSecond = 1'000'000'000;

class HintedMachine : public SimMachine {
 public:
  void nothing_due_before(Nanoseconds at) override { hints.push_back(at); }
  std::vector<Nanoseconds> hints;
};

TEST(ReplayRecorder, TheFrameDueReachesTheHostOnItsClock) {
  HintedMachine host;
  host.advance(5 * kSecond);  // the host's clock ran before the game began
  ReplayRecorder recorder(host);
  Clock clock(recorder);
  const float due = clock.timer_seconds() + 0.25f;  // a frame a few ticks on
  clock.wait_for_tick(due);
  ASSERT_EQ(host.hints.size(), 1u);
  // On the game's clock the frame is due there, and not a nanosecond before.
  const Nanoseconds at = host.hints[0] - 5 * kSecond;
  recorder.wait(at - 1, WaitFor::clock);
  EXPECT_LT(clock.timer_seconds(), due);
  recorder.wait(at, WaitFor::clock);
  EXPECT_GE(clock.timer_seconds(), due);
}

}  // namespace
}  // namespace velota
