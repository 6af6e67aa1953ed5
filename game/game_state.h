// All variables of the game in one record; zero when the program starts.
// Integers are 16-bit with 16-bit arithmetic, reals 32-bit.
#pragma once

#include <array>
#include <cstdint>

#include "platform/image_buffer.h"

namespace velota {

struct GameState {
  std::int16_t player_x = 0;
  std::int16_t jump_height = 0;
  std::int16_t jump_phase = 0;
  std::int16_t jump_active = 0;
  std::int16_t taxi_x = 0;
  std::int16_t taxi_active = 0;
  std::int16_t player_zone = 0;
  std::int16_t zone_x = 0;
  std::int16_t hazard_cooldown = 0;
  std::int16_t lives = 0;
  std::int16_t energy = 0;
  float base_delay = 0.0f;
  float score = 0.0f;
  float speed_up = 0.0f;
  float scene_speed_up = 0.0f;
  float next_frame_time = 0.0f;

  std::array<std::int16_t, 4> shot_x{};  // slots 1..3; element 0 unused
  std::array<std::int16_t, 4> shot_y{};
  std::array<std::int16_t, 9> tile_state{};  // tiles 1..8; element 0 takes what shifts out

  // Picture buffers, reserved at start-up in this order and refilled in place.
  ImageBuffer background, spri, road, roa, roa2, spri2, mol2, taxi2, burn2, mask, molm2, burnm,
      taxim2, road_strip;
};

}  // namespace velota
