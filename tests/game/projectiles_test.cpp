// Projectiles: throws and their slots, flight, burning taxis and the win.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/display.h"
#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Test pictures: mol2 attribute 13, burn2 12.
constexpr int kMol2 = 13, kBurn2 = 12;

TEST(Projectiles, AltFillsTheThreeSlotsOnePerFrame) {
  GameRun run(quiet(13));
  run.keep_pages();
  run.hold(2, 6, Key::left_alt);
  run.run();
  using Slots = std::array<std::int16_t, 4>;
  EXPECT_EQ(run.at(2).shot_x, (Slots{0, 51, 0, 0}));
  EXPECT_EQ(run.at(3).shot_x, (Slots{0, 101, 51, 0}));
  EXPECT_EQ(run.at(4).shot_x, (Slots{0, 151, 101, 51}));
  EXPECT_EQ(run.at(6).shot_x, (Slots{0, 251, 201, 151}));
  // The throw tones come before the footstep; with no slot free, none.
  for (int f = 2; f <= 4; ++f) {
    EXPECT_THAT(run.tones_of(f), ElementsAre(450, 419, 388, 69)) << "frame " << f;
    EXPECT_THAT(run.periods_of(f), ElementsAre(16, 16, 16, 6));
  }
  EXPECT_THAT(run.tones_of(5), ElementsAre(69));
  // Every frame with Alt shows page 1 an extra time.
  EXPECT_EQ(run.shows_in(1), 1);
  for (int f = 2; f <= 6; ++f) EXPECT_EQ(run.shows_in(f), 2) << "frame " << f;
  EXPECT_EQ(run.shows_in(7), 1);
  // Drawn at shot_x + 100 on the road; the slot is freed once it reached 450.
  EXPECT_EQ(run.shown_after(9, 401 + 100 + 8, 182 + 8), kMol2);
  EXPECT_EQ(run.at(10).shot_x[1], 0);
  EXPECT_EQ(run.shown_after(10, 451 + 100 + 8, 182 + 8), kMol2);
  // Slots 2 and 3 follow one and two frames behind; then the road is clear.
  EXPECT_EQ(run.at(12).shot_x, (Slots{0, 0, 0, 0}));
  EXPECT_EQ(run.shown_after(13, 451 + 100 + 8, 182 + 8), run.shown_after(1, 559, 190));
}

TEST(Projectiles, AThrowAtZeroLaunchesNothingButSounds) {
  GameRun run(quiet(4));
  run.hold(3, 3, Key::left);
  run.hold(3, 3, Key::left_alt);
  run.prepare = [](int frame, GameState& s) {
    if (frame == 3) s.player_x = 20;
  };
  run.run();
  EXPECT_EQ(run.at(3).shot_x, (std::array<std::int16_t, 4>{}));
  EXPECT_THAT(run.tones_of(3), ElementsAre(450, 419, 388, 0 + 68));
  EXPECT_EQ(run.at(3).player_x, 1);
}

TEST(Projectiles, AThrowInTheAirKeepsThePreviousFramesHeight) {
  GameRun run(quiet(7));
  run.hold(3, 3, Key::up);
  run.hold(3, 6, Key::left_alt);
  run.run();
  // Frame 3 still throws from the road, the next two from 40 and 30; then
  // the slots are full.
  EXPECT_EQ(run.at(6).shot_y, (std::array<std::int16_t, 4>{0, 0, 40, 30}));
}

struct BurnCase {
  const char* name;
  std::int16_t taxi_x;
  std::array<std::int16_t, 4> shot_x, shot_y;  // in flight before the frame
  std::array<std::int16_t, 4> shot_x_after;
  bool burns;
};

class Burn : public ::testing::TestWithParam<BurnCase> {};

TEST_P(Burn, AShotFromTheRoadAtOrRightOfTheTaxiSetsItOnFire) {
  const BurnCase& c = GetParam();
  GameRun run(quiet(4));
  run.keep_pages();
  run.prepare = [&](int frame, GameState& s) {
    if (frame != 3) return;
    s.taxi_active = 1;
    s.taxi_x = c.taxi_x;
    s.shot_x = c.shot_x;
    s.shot_y = c.shot_y;
  };
  run.run();
  const FrameRecord& r = run.at(3);
  EXPECT_EQ(r.shot_x, c.shot_x_after);
  EXPECT_EQ(r.taxi_active, c.burns ? 0 : 1);
  EXPECT_EQ(r.score, c.burns ? 10.0f : 0.0f);
  std::vector<int> tones{69};
  if (c.burns) {
    const std::vector<int> burning = falling_tones(400, 20, 250);
    tones.insert(tones.end(), burning.begin(), burning.end());
    // The burning taxi covers the taxi where it was drawn.
    EXPECT_EQ(run.shown_after(3, c.taxi_x + 50, 215), kBurn2);
    EXPECT_EQ(run.shows_in(3), 2);
  }
  EXPECT_THAT(run.tones_of(3), ElementsAreArray(tones));
}

INSTANTIATE_TEST_SUITE_P(
    Projectiles, Burn,
    ::testing::Values(
        // The taxi moves on to 250; the shot moves to 151 and is drawn at 251: hit.
        BurnCase{"just_reached", 300, {0, 101, 0, 0}, {}, {0, 0, 0, 0}, true},
        // Drawn at 249 against 250: one short.
        BurnCase{"one_short", 300, {0, 99, 0, 0}, {}, {0, 149, 0, 0}, false},
        BurnCase{"from_the_air", 300, {0, 301, 0, 0}, {0, 40, 0, 0}, {0, 351, 0, 0}, false},
        // Only the lowest slot hits; the other flies on.
        BurnCase{"two_at_the_taxi", 300, {0, 351, 301, 0}, {}, {0, 0, 351, 0}, true},
        // One that has passed the taxi hits all the same.
        BurnCase{"already_past", 300, {0, 0, 0, 401}, {}, {0, 0, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole chain from the throw: four frames of flight against the taxi.
TEST(Projectiles, AThrowBurnsAnApproachingTaxi) {
  GameRun run(quiet(7));
  run.hold(3, 3, Key::left_alt);
  run.prepare = [](int frame, GameState& s) {
    if (frame == 3) {
      s.taxi_active = 1;
      s.taxi_x = 500;
    }
  };
  run.run();
  EXPECT_EQ(run.at(5).taxi_active, 1);
  EXPECT_EQ(run.at(6).taxi_active, 0);
  EXPECT_EQ(run.at(6).score, 10.0f);
  EXPECT_EQ(run.at(6).shot_x[1], 0);
  EXPECT_EQ(run.at(7).lives, 10);
}

// After the win the test presses Space once the closing picture is up, or
// never.
struct WinRun {
  explicit WinRun(float score, bool press_space) : run(quiet(4)) {
    run.prepare = taxi_burnt_at(3, score);
    run.on_show = [this, press_space](const ShownPicture& picture) {
      if (picture.width == 320 && press_space && !space_sent) {
        run.machine().send_keyboard_bytes(set1_bytes(Key::space, true));
        space_sent = true;
      }
    };
  }
  GameRun run;
  bool space_sent = false;
};

TEST(Projectiles, ATaxiBurntAt2490DoesNotWin) {
  WinRun win(2490.0f, false);
  const Ending result = win.run.run();
  EXPECT_EQ(result.reason, EndReason::escape);
  EXPECT_EQ(win.run.at(3).score, 2500.0f);
  EXPECT_EQ(win.run.frames_run(), 4);
}

TEST(Projectiles, ATaxiBurntAt2500WinsWithTheSirenAndTheClosingPicture) {
  WinRun win(2500.0f, true);
  const Ending result = win.run.run();
  EXPECT_EQ(result.reason, EndReason::won);
  EXPECT_EQ(win.run.frames_run(), 2);  // frame 3 never returns
  EXPECT_FALSE(win.run.system().keyboard.handler_installed());
  EXPECT_EQ(win.run.machine().output(), "");

  // Footstep, the burning taxi, then six rounds down and up.
  std::vector<int> expected{69};
  for (int f : falling_tones(400, 20, 250)) expected.push_back(f);
  for (int round = 0; round < 6; ++round) {
    for (int f = 800; f >= 50; f -= 20) expected.push_back(f);
    for (int f = 50; f <= 1800; f += 20) expected.push_back(f);
  }
  EXPECT_EQ(expected.size(), 1u + 8u + 6u * (38u + 88u));
  EXPECT_THAT(win.run.tones_of(3), ElementsAreArray(expected));

  // The closing picture in the colours of "pal", "press space" in the bottom row.
  const ShownPicture& shown = win.run.machine().last_graphics();
  ASSERT_EQ(shown.width, 320);
  EXPECT_EQ(shown.palette[255], (Rgb{widen6(63), widen6(63), widen6(0)}));
  EXPECT_EQ(shown.pixels[100 * 320 + 160], 128);  // the test picture's gradient
  int text_pixels = 0;
  for (int y = 192; y < 200; ++y) {
    for (int x = 0; x < 88; ++x) {
      const int p = shown.pixels[static_cast<std::size_t>(y * 320 + x)];
      EXPECT_TRUE(p == 0 || p == 15) << x << "," << y;
      text_pixels += p == 15;
    }
  }
  EXPECT_GT(text_pixels, 40);
}

TEST(Projectiles, OnlySpaceEndsTheClosingPicture) {
  WinRun win(2600.0f, false);
  win.run.on_show = [&](const ShownPicture& picture) {
    if (picture.width == 320) {
      win.run.machine().send_keyboard_bytes(set1_bytes(Key::escape, true));
    }
  };
  ASSERT_EQ(win.run.run(), Ending{EndReason::gave_up}) << "the closing picture did not wait";
  ASSERT_TRUE(win.run.machine().gave_up());
  EXPECT_EQ(win.run.machine().gave_up()->why, WaitFor::key);
  EXPECT_EQ(win.run.machine().gave_up()->key, 57);
}

}  // namespace
}  // namespace velota::testing
