// Start-up, the end by Escape, failures before and during play, and the
// clock passing midnight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/game_run.h"

namespace velota::testing {
namespace {

using ::testing::HasSubstr;

TEST(MainProgram, StartsOnPageOneShowingPageZeroWithFullLives) {
  GameRun run;
  std::optional<DisplayState> at_first_frame;
  int shows_before = -1;
  std::vector<std::uint8_t> shown_before;
  run.prepare = [&](int frame, GameState& s) {
    if (frame != 1) return;
    at_first_frame = run.system().display.state();
    shows_before = run.shows_in(0);
    shown_before = run.machine().shown().pixels;
    EXPECT_EQ(s.lives, 10);
    EXPECT_EQ(s.energy, 150);
    EXPECT_EQ(s.player_x, 0);
    EXPECT_EQ(s.base_delay, 0.25f);
    EXPECT_EQ(s.tile_state[0], 0);
    EXPECT_EQ(s.molm2.size(), 2601u);
    EXPECT_EQ(s.road_strip[0], 639);  // the strip as captured
    EXPECT_EQ(s.road_strip[1], 121);
    EXPECT_TRUE(run.system().keyboard.handler_installed());
  };
  run.run();
  ASSERT_TRUE(at_first_frame);
  EXPECT_EQ(at_first_frame->mode, 9);
  EXPECT_EQ(at_first_frame->active_page, 1);
  EXPECT_EQ(at_first_frame->visible_page, 0);
  // Before the first frame page 0 shows nothing but black.
  EXPECT_GE(shows_before, 1);
  ASSERT_EQ(shown_before.size(), 640u * 350u);
  for (std::uint8_t p : shown_before) ASSERT_EQ(p, 0);
}

TEST(MainProgram, EscapeHeldFromTheStartEndsAfterTheFirstFrame) {
  GameRun::Setup setup;
  setup.stop_after = 1000;
  GameRun run(setup);
  run.press(1, Key::escape);
  const Ending result = run.run();
  EXPECT_EQ(result.reason, EndReason::escape);
  EXPECT_EQ(run.frames_run(), 1);
  EXPECT_EQ(run.machine().output(), "");
  EXPECT_EQ(run.system().keyboard.keyboard_vector(), kSystemKeyboardVector);
}

// A failure before the first pass prints its report; from the first pass on,
// the trap ends the game silently, like Escape.
struct FailureCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> damage;
  std::function<void(GameRun&)> during_play;  // set up on the run, or nothing
  EndReason end;
  std::string output;
  int trapped;  // failure number, for trapped ones
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, ReportedAtStartUpTrappedDuringPlay) {
  const FailureCase& c = GetParam();
  GameRun::Setup setup;
  setup.stop_after = 30;
  GameRun run(setup);
  c.damage(run.data());
  run.hold(1, 30, Key::space);
  if (c.during_play) c.during_play(run);
  const Ending result = run.run();
  EXPECT_EQ(result.reason, c.end);
  EXPECT_EQ(run.machine().output(), c.output);
  EXPECT_FALSE(run.system().keyboard.handler_installed());
  if (c.end == EndReason::trapped) {
    EXPECT_EQ(run.system().failures.last_trapped(), c.trapped);
    EXPECT_EQ(result.failure, c.trapped);
  }
}

void remove_file(const std::filesystem::path& dir, const char* name) {
  std::filesystem::remove(dir / name);
}

const auto at_level_2 = [](GameRun& run) {
  run.prepare = [](int frame, GameState& s) {
    if (frame == 2) s.score = 405.0f;
  };
};

INSTANTIATE_TEST_SUITE_P(
    MainProgram, Failure,
    ::testing::Values(
        FailureCase{"missing_spri", [](const auto& d) { remove_file(d, "spri"); }, nullptr,
                    EndReason::failure,
                    "\r\nFile not found in line 70 of module VELOTA   at address 0F3A:08A8\r\n", 0},
        FailureCase{
            "short_roa2",
            [](const auto& d) { write_file(d / "roa2", solid_picture_file(80, 100, 7, 2600)); },
            nullptr, EndReason::failure,
            "\r\nInput past end of file in line 70 of module VELOTA   at address "
            "0F3A:08A8\r\n",
            0},
        // The first scene is drawn by main_program itself, before any
        // numbered place.
        FailureCase{
            "background_too_wide",
            [](const auto& d) { write_file(d / "acropo", solid_picture_file(640, 200, 3, 32002)); },
            nullptr, EndReason::failure,
            "\r\nIllegal function call in module VELOTA   at address 0F3A:0031\r\n", 0},
        FailureCase{"missing_background_at_a_level_change",
                    [](const auto& d) { remove_file(d, "egypt"); }, at_level_2, EndReason::trapped,
                    "", 53},
        FailureCase{
            "player_too_tall_for_the_screen",
            [](const auto& d) { write_file(d / "spri", solid_picture_file(40, 179, 7, 2601)); },
            nullptr, EndReason::trapped, "", 5},
        FailureCase{"missing_picture_at_a_restart", [](const auto&) {},
                    [](GameRun& run) {
                      run.prepare = [&run](int frame, GameState& s) {
                        if (frame != 3) return;
                        remove_file(run.data(), "mask");
                        s.lives = 0;
                      };
                    },
                    EndReason::trapped, "", 53},
        FailureCase{
            "missing_colours_of_the_closing_picture", [](const auto& d) { remove_file(d, "pal"); },
            [](GameRun& run) { run.prepare = taxi_burnt_at(3); }, EndReason::trapped, "", 53}),
    [](const auto& info) { return std::string(info.param.name); });

// Frame 1 draws spri2 (the clamp lifts 0 to 1, a move to the right); frame 2
// draws spri, which does not fit, and never returns.
TEST(MainProgram, TheTrapEndsPlayWithoutFinishingTheFrame) {
  GameRun run;
  write_file(run.data() / "spri", solid_picture_file(40, 179, 7, 2601));
  run.run();
  EXPECT_EQ(run.frames_run(), 1);
}

// The key prompt after a report comes with the handler installed if the
// failure comes between its installation and the first pass; the keyboard
// is given back first, so a key ends it.
TEST(MainProgram, ThePromptAfterAStartUpReportCanBeAnswered) {
  GameRun::Setup setup;
  setup.interactive = true;
  GameRun run(setup);
  write_file(run.data() / "acropo", solid_picture_file(640, 200, 3, 32002));
  const Ending result = run.run();
  EXPECT_EQ(result.reason, EndReason::failure);
  EXPECT_THAT(run.machine().output(), HasSubstr("Hit any key to return to system"));
  EXPECT_EQ(run.machine().keys_read(), 1);
  EXPECT_EQ(run.system().keyboard.keyboard_vector(), kSystemKeyboardVector);
}

// The clock falls back to 0 at midnight; frames keep their spacing across it.
TEST(MainProgram, FramesKeepComingAcrossMidnight) {
  GameRun::Setup setup;
  setup.start_time_of_day = 86400.0 - 2.0;
  setup.stop_after = 30;
  setup.time_limit = 60'000'000'000;
  GameRun run(setup);
  run.run();
  ASSERT_EQ(run.frames_run(), 30);
  // The gap runs from the end of a frame (tones a taxi crash waits for lie
  // inside it) to the start of the next.
  for (int f = 2; f <= 30; ++f) {
    const double gap = static_cast<double>(run.at(f).started - run.at(f - 1).ended) / 1e9;
    EXPECT_NEAR(gap, 0.25, 0.066) << "frame " << f;
  }
}

}  // namespace
}  // namespace velota::testing
