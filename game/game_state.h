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

  // Picture buffers, named after their files, reserved at start-up in this
  // order and refilled in place. A sprite is drawn as its mask with And and
  // then the picture with Or at the same corner; the rest are copied.
  ImageBuffer background;  // the scene's city picture (acropo, egypt, YORK, tropic), copied
  ImageBuffer spri;        // the player standing or walking left, over mask
  ImageBuffer road;        // a road tile with a hazard on it, copied
  ImageBuffer roa;         // a plain road tile, copied; alternates with roa2 as the road scrolls
  ImageBuffer roa2;        // the other plain road tile, copied
  ImageBuffer spri2;       // the player walking right, over mask
  ImageBuffer mol2;        // a fire bomb in flight, over molm2
  ImageBuffer taxi2;       // the taxi, over taxim2
  ImageBuffer burn2;       // the burning taxi, over burnm
  ImageBuffer mask;        // the player's mask, for spri and spri2
  ImageBuffer molm2;       // the fire bomb's mask
  ImageBuffer burnm;       // the burning taxi's mask
  ImageBuffer taxim2;      // the taxi's mask
  ImageBuffer road_strip;  // the scene's clean road strip, copied over last frame's figures
};

}  // namespace velota
