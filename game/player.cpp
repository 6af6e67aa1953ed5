// The player: pause, footstep tone, jump, clamp and drawing.
#include "game/game.h"

namespace velota {

using namespace tuning;

// A fixed count, then play waits until P is down again.
void Game::pause() {
  services_.clock.busy_count(kPauseCount);
  services_.keyboard.wait_for_key(kKeyP);
}

// Sounds in every frame, from the position before the clamp.
void Game::footstep_tone() { play_tone(add16(state_.player_x, kFootstepBaseHz), kFootstepTicks); }

// 40, 30 and 20 pixels up in the three frames in the air, back on the road in
// the fourth; Up starts a jump only from phase 0.
void Game::jump() {
  GameState& s = state_;
  if (s.jump_active == 1) s.jump_phase = add16(s.jump_phase, 1);
  if (s.jump_phase == 1) s.jump_height = kJumpHeightPhase1;
  if (s.jump_phase == 2) s.jump_height = kJumpHeightPhase2;
  if (s.jump_phase == 3) s.jump_height = kJumpHeightPhase3;
  if (s.jump_phase == kJumpLastPhase) {
    s.jump_active = 0;
    s.jump_phase = 0;
    s.jump_height = 0;
  }
}

void Game::clamp_player() {
  if (state_.player_x <= 0) state_.player_x = kPlayerLeftBound;
  if (state_.player_x >= kPlayerRightBound) state_.player_x = kPlayerRightBound;
}

// The clean road strip covers last frame's figures.
void Game::erase_figures() { put(kStripLeft, kStripTop, state_.road_strip, PutMode::Copy); }

// Walking right shows spri2; standing, walking left or pushed back, spri.
void Game::draw_player() {
  const GameState& s = state_;
  const int x = add16(s.player_x, kPlayerDrawOffsetX);
  const int y = add16(kPlayerGroundY, -s.jump_height);
  const bool moved_right = frame_start_x_ < s.player_x;
  put_sprite(x, y, s.mask, moved_right ? s.spri2 : s.spri);
}

}  // namespace velota
