// The game's rules: the one GameState and the routines that read and write
// it, each a member without arguments named as the rules name it. The
// routines are spread over the files of this directory by the part of the
// game they belong to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/game_state.h"
#include "game/main_program.h"
#include "game/services.h"
#include "game/tuning.h"

namespace velota {

class Game {
 public:
  Game(Services& services, GameHooks* hooks);

  // Start-up, the paced main loop and the exit sequence; never returns.
  [[noreturn]] void main_program();

  const GameState& state() const { return state_; }

 private:
  // main_program.cpp: start-up and the main loop.
  void start_up();
  void reserve_buffers();
  void main_loop();
  void choose_base_delay();
  void choose_speed_up();
  void run_frame_when_due();
  float timer_seconds();
  [[noreturn]] void exit_sequence();

  // key_state and wait_for_space as the game calls them.
  std::int16_t key_state(std::int16_t code);
  void wait_for_space();

  // load_images.cpp
  void load_images();

  // frame.cpp: update_frame, its steps in order.
  void update_frame();

  // player.cpp
  void pause();
  void footstep_tone();
  void jump();
  void clamp_player();
  void erase_figures();
  void draw_player();

  // road.cpp
  void draw_road_tiles();
  void draw_random_outcome();
  void hazard_cooldown_and_new_hazard();
  void find_player_zone();
  void hazard_hit();
  void jump_bonus();
  void hit_hazard();
  std::int16_t& tile_state(int tile);

  // taxi.cpp
  void new_taxi();
  void draw_and_move_taxi();
  void taxi_reaches_player();
  void taxi_hits_player();

  // projectiles.cpp
  void fire_shot();
  void fire_tone();
  void fly_shots();
  void shot_hits();
  void free_shots();
  void taxi_burnt();
  void victory_siren();

  // status.cpp
  void status_display();

  // scenes.cpp
  void change_scene();
  void enter_scene(const tuning::SceneRow& scene);
  void draw_scene(int road_colour);

  // game_over.cpp
  void game_over();

  // outro.cpp
  [[noreturn]] void victory_outro();

  // Drawing helpers: a sprite is its mask with And, then itself with Or.
  void put(int x, int y, std::span<const std::int16_t> image, PutMode mode);
  void put_sprite(int x, int y, std::span<const std::int16_t> mask,
                  std::span<const std::int16_t> sprite);
  void play_tone(std::int16_t frequency, float ticks);
  // Tones from `high` down by `step` as long as they stay at or above `low`.
  void falling_tones(std::int16_t high, std::int16_t low, std::int16_t step, float ticks);

  Services& services_;
  GameHooks* hooks_;
  GameState state_;

  // Kept by update_frame for the length of one frame.
  std::int16_t frame_start_x_ = 0;  // player_x before any key of the frame
  std::int16_t outcome_ = 0;        // the frame's random outcome, 0..16

  int frames_ = 0;           // frames run so far; the hooks count from 1
  float last_clock_ = 0.0f;  // the clock as the previous read saw it (midnight)
};

// 16-bit integer arithmetic of the game's fields.
constexpr std::int16_t add16(std::int16_t a, int b) { return static_cast<std::int16_t>(a + b); }

template <std::size_t N>
constexpr bool is_one_of(std::int16_t value, const std::array<std::int16_t, N>& values) {
  for (std::int16_t v : values) {
    if (v == value) return true;
  }
  return false;
}

}  // namespace velota
