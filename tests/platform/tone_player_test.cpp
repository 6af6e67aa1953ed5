#include "platform/tone_player.h"

#include <gtest/gtest.h>

namespace velota {
namespace {

TEST(TonePlayer, IdlePlayerDoesNothingWhenRun) {
  TonePlayer player;
  player.append({3, 100});
  EXPECT_FALSE(player.run_period());
  EXPECT_EQ(player.queued(), 1);
  EXPECT_EQ(player.divisor(), 0u);
}

TEST(TonePlayer, TakesATonePerLengthAndStopsAfterTheLast) {
  TonePlayer player;
  player.append({3, 100});
  player.append({1, 200});
  player.start();
  EXPECT_TRUE(player.active());
  EXPECT_EQ(player.divisor(), 0u);  // nothing sounds before the first run

  // Each step: does the run change the pitch, and what sounds afterwards.
  struct Step {
    bool changed;
    std::uint32_t divisor;
    std::uint16_t remaining;
    std::uint16_t queued;
  };
  const Step steps[] = {
      {true, 100, 3, 1},   // the first tone is taken
      {false, 100, 2, 1},  //
      {false, 100, 1, 1},  // its last period
      {true, 200, 1, 0},   // the next follows without a gap, for its one period
      {true, 0, 0, 0},     // the queue is empty: the player stops itself
  };
  for (const Step& step : steps) {
    EXPECT_EQ(player.run_period(), step.changed);
    EXPECT_EQ(player.divisor(), step.divisor);
    EXPECT_EQ(player.remaining(), step.remaining);
    EXPECT_EQ(player.queued(), step.queued);
  }
  EXPECT_FALSE(player.active());
  EXPECT_FALSE(player.run_period());
}

TEST(TonePlayer, StopEmptiesTheQueue) {
  TonePlayer player;
  player.append({5, 100});
  player.append({5, 200});
  player.start();
  player.run_period();
  player.stop();
  EXPECT_FALSE(player.active());
  EXPECT_EQ(player.queued(), 0);
  EXPECT_EQ(player.remaining(), 0);
  EXPECT_EQ(player.divisor(), 0u);
  EXPECT_TRUE(player.pending().empty());
}

}  // namespace
}  // namespace velota
