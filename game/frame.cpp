// update_frame: one frame of the game, its steps in order.
#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

void Game::update_frame() {
  PlaceScope place(services_.failures, places::update_frame);
  GameState& s = state_;
  // The keys: where the player stood (a move right shows the walking
  // picture), a walk, a jump, a throw, the pause.
  frame_start_x_ = s.player_x;
  if (key_state(kKeyRight) != 0) s.player_x = add16(s.player_x, kStep);
  if (key_state(kKeyLeft) != 0) s.player_x = add16(s.player_x, -kStep);
  if (key_state(kKeyUp) != 0) s.jump_active = 1;
  if (key_state(kKeyAlt) != 0) fire_shot();
  if (key_state(kKeyP) != 0) pause();
  // The player: the footstep from where the walk took it, the jump, the
  // road's ends, then drawn over the clean road strip.
  footstep_tone();
  jump();
  clamp_player();
  erase_figures();
  draw_player();
  // The road scrolls a tile; the frame's one random outcome may bring a
  // hazard or a taxi.
  draw_road_tiles();
  draw_random_outcome();
  hazard_cooldown_and_new_hazard();
  new_taxi();
  draw_and_move_taxi();
  // The fire bombs fly, may burn the taxi, and leave the screen.
  fly_shots();
  shot_hits();
  free_shots();
  // The status, and the page shown; a game over runs (and restarts the
  // game) inside it.
  find_player_zone();
  status_display();
  // Last, what the player meets where it stands.
  hazard_hit();
  jump_bonus();
  taxi_reaches_player();
}

void Game::put(int x, int y, std::span<const std::int16_t> image, PutMode mode) {
  services_.display.put_image(x, y, image, mode);
}

void Game::put_sprite(int x, int y, std::span<const std::int16_t> mask,
                      std::span<const std::int16_t> sprite) {
  services_.display.put_image(x, y, mask, PutMode::And);
  services_.display.put_image(x, y, sprite, PutMode::Or);
}

void Game::play_tone(std::int16_t frequency, float ticks) {
  services_.tone.play_tone(frequency, ticks);
}

void Game::falling_tones(std::int16_t high, std::int16_t low, std::int16_t step, float ticks) {
  for (std::int16_t f = high; f >= low; f = add16(f, -step)) play_tone(f, ticks);
}

}  // namespace velota
