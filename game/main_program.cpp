// main_program: start-up, the paced main loop and the exit sequence.
#include "game/main_program.h"

#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

void main_program(Services& services, GameHooks* hooks) {
  Game game(services, hooks);
  game.main_program();
}

Game::Game(Services& services, GameHooks* hooks) : services_(services), hooks_(hooks) {}

void Game::main_program() {
  PlaceScope place(services_.failures, places::main_program);
  start_up();
  try {
    main_loop();
  } catch (const TrappedFailure&) {
    // A failure during play abandons what was under way and ends the game
    // like Escape, without a message.
  }
  exit_sequence();
}

void Game::start_up() {
  services_.display.set_screen_mode(9, kHiddenPage, kShownPage);
  reserve_buffers();
  services_.random.seed_random(services_.clock.timer_seconds());
  state_.lives = kStartLives;
  state_.energy = kFullEnergy;
  state_.score = 0.0f;
  load_images();
  key_state(kInstallKeyHandler);
  last_clock_ = services_.clock.timer_seconds();
  state_.next_frame_time = last_clock_ + kFirstFrameLead;
  draw_scene(kRoadColour);
}

void Game::reserve_buffers() {
  GameState& s = state_;
  s.background.assign(kBackgroundWords, 0);
  for (ImageBuffer* picture : {&s.spri, &s.road, &s.roa, &s.roa2, &s.spri2}) {
    picture->assign(kPictureWords, 0);
  }
  s.mol2.assign(kShotPictureWords, 0);
  for (ImageBuffer* picture : {&s.taxi2, &s.burn2, &s.mask, &s.molm2, &s.burnm, &s.taxim2}) {
    picture->assign(kPictureWords, 0);
  }
  s.shot_x.fill(0);
  s.shot_y.fill(0);
  s.tile_state.fill(0);
  s.road_strip.assign(kBackgroundWords, 0);
}

void Game::main_loop() {
  for (;;) {
    services_.failures.arm_failure_trap();  // from here on failures end the game silently
    choose_base_delay();
    choose_speed_up();
    change_scene();
    run_frame_when_due();
    if (hooks_) hooks_->end_of_pass(frames_);
    if (key_state(kKeyEscape) != 0) return;
  }
}

void Game::choose_base_delay() {
  const std::int16_t x = state_.player_x;
  if (x < kSlowZoneEnd) state_.base_delay = kBaseDelaySlow;
  if (x > kSlowZoneEnd && x < kFastZoneStart) state_.base_delay = kBaseDelayMiddle;
  if (x > kFastZoneStart) state_.base_delay = kBaseDelayFast;
}

void Game::choose_speed_up() {
  const float score = state_.score;
  if (score > kLevel5Score) state_.speed_up = kSpeedUpLevel5;
  if (score > kLevel4Score && score < kLevel5Score) state_.speed_up = kSpeedUpLevel4;
  if (score > kLevel2Score && score < kLevel3Score) state_.speed_up = kSpeedUpLevel2;
  if (score > kLevel3Score && score < kLevel4Score) state_.speed_up = kSpeedUpLevel3;
  if (score < kLevel2Score) state_.speed_up = kSpeedUpLevel1;
}

void Game::run_frame_when_due() {
  if (timer_seconds() >= state_.next_frame_time) {
    ++frames_;
    if (hooks_) {
      hooks_->before_frame(frames_);
      hooks_->prepare_frame(frames_, state_);
    }
    update_frame();
    state_.next_frame_time = timer_seconds() + (state_.base_delay - state_.speed_up);
    if (hooks_) hooks_->after_frame(frames_, state_);
  } else {
    // Nothing can change before the clock's next tick or a key: yield
    // instead of spinning. Nothing shows before the frame is due.
    services_.clock.wait_for_tick(state_.next_frame_time);
  }
}

// The clock falls back to 0 at midnight; the frame due moves back by a day,
// so that frames keep coming at their spacing.
float Game::timer_seconds() {
  const float now = services_.clock.timer_seconds();
  if (now < last_clock_) state_.next_frame_time = state_.next_frame_time - kSecondsPerDay;
  last_clock_ = now;
  return now;
}

void Game::exit_sequence() {
  PlaceScope place(services_.failures, places::exit_sequence);
  key_state(kRemoveKeyHandler);
  Failures::end_program();
}

std::int16_t Game::key_state(std::int16_t code) {
  PlaceScope place(services_.failures, places::key_state);
  return services_.keyboard.key_state(code);
}

void Game::wait_for_space() {
  PlaceScope place(services_.failures, places::wait_for_space);
  services_.keyboard.wait_for_space();
}

}  // namespace velota
