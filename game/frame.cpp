// update_frame: one frame of the game, its 29 steps in order.
#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

void Game::update_frame() {
  PlaceScope place(services_.failures, places::update_frame);
  GameState& s = state_;
  frame_start_x_ = s.player_x;                                           // 1
  if (key_state(kKeyRight) != 0) s.player_x = add16(s.player_x, kStep);  // 2
  if (key_state(kKeyLeft) != 0) s.player_x = add16(s.player_x, -kStep);  // 3
  if (key_state(kKeyUp) != 0) s.jump_active = 1;                         // 4
  if (key_state(kKeyAlt) != 0) fire_shot();                              // 5
  if (key_state(kKeyP) != 0) pause();                                    // 6
  footstep_tone();                                                       // 7
  jump();                                                                // 8
  clamp_player();                                                        // 9
  erase_figures();                                                       // 10
  draw_player();                                                         // 11
  draw_road_tiles();                                                     // 12
  draw_random_outcome();                                                 // 13
  hazard_cooldown_and_new_hazard();                                      // 14
  new_taxi();                                                            // 15
  draw_and_move_taxi();                                                  // 16
  fly_shots();                                                           // 17
  shot_hits();                                                           // 18
  free_shots();                                                          // 19
  find_player_zone();                                                    // 20
  status_display();                                                      // 21 to 26
  hazard_hit();                                                          // 27
  jump_bonus();                                                          // 28
  taxi_reaches_player();                                                 // 29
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
