// Road tiles and hazards: the tiles drawn and shifted, the random outcome,
// new hazards, the player's zone, and a hazard met or jumped.
#include <cmath>

#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

// tile_state(i) as an array element: an index outside 0..8 is the platform's
// "Subscript out of range", as for every array of the game.
std::int16_t& Game::tile_state(int tile) {
  if (tile < 0 || tile >= static_cast<int>(state_.tile_state.size())) {
    services_.failures.raise(failure::subscript_out_of_range);
  }
  return state_.tile_state[static_cast<std::size_t>(tile)];
}

// Each tile is drawn and handed its next state, and the whole row moves one
// place to the left: the loop runs left to right, copying each new state down.
void Game::draw_road_tiles() {
  const GameState& s = state_;
  for (int i = 1; i <= kTiles; ++i) {
    const std::int16_t state = tile_state(i);
    const int x = kTileWidth * i - kTileWidth;
    if (state == kTileRoad1) {
      put(x, kTileY, s.roa2, PutMode::Copy);
      tile_state(i) = kTileRoad2;
    } else if (state == kTileRoad2) {
      put(x, kTileY, s.roa, PutMode::Copy);
      tile_state(i) = kTileRoad1;
    } else if (state == kTileHazard) {
      put(x, kTileY, s.road, PutMode::Copy);
      tile_state(i + 1) = kTileRoad1;
    }
    tile_state(i - 1) = tile_state(i);
  }
}

// One outcome 0..16 per frame, shared by the hazard and the taxi.
void Game::draw_random_outcome() {
  const double unit = services_.random.random_unit();
  outcome_ = static_cast<std::int16_t>(std::floor(unit * kRandomOutcomes));
}

// Hazards come at least four frames apart.
void Game::hazard_cooldown_and_new_hazard() {
  GameState& s = state_;
  if (s.hazard_cooldown != 0) s.hazard_cooldown = add16(s.hazard_cooldown, 1);
  if (s.hazard_cooldown >= kHazardCooldownWrap) s.hazard_cooldown = 0;
  if (is_one_of(outcome_, kHazardOutcomes) && s.hazard_cooldown == 0) {
    tile_state(kNewHazardTile) = kTileHazard;
    tile_state(kNewHazardTile + 1) = kTileRoad1;
    s.hazard_cooldown = 1;
  }
}

void Game::find_player_zone() {
  GameState& s = state_;
  s.zone_x = add16(s.player_x, kZoneOffset);
  const std::int16_t z = s.zone_x;
  if (z >= kZone1Low && z <= kZone1High) s.player_zone = 1;
  if (z > kZone1High && z <= kZone2High) s.player_zone = 2;
  if (z > kZone2High && z <= kZone3High) s.player_zone = 3;
  if (z > kZone3High && z <= kZone4High) s.player_zone = 4;
  if (z > kZone4High) s.player_zone = 5;
}

// Standing on a hazard costs energy...
void Game::hazard_hit() {
  if (state_.jump_active == 0 && tile_state(state_.player_zone) == kTileHazard) hit_hazard();
}

// ...jumping over it gives points.
void Game::jump_bonus() {
  if (state_.jump_active == 1 && tile_state(state_.player_zone) == kTileHazard) {
    state_.score = state_.score + kHazardJumpPoints;
  }
}

void Game::hit_hazard() {
  PlaceScope place(services_.failures, places::hit_hazard);
  GameState& s = state_;
  s.energy = add16(s.energy, -kHazardEnergyLoss);
  if (s.energy <= kEnergyOfLastLife) {
    s.lives = add16(s.lives, -1);
    s.energy = kFullEnergy;
  }
  falling_tones(kHazardToneHigh, kHazardToneLow, kHazardToneStep, kHazardToneTicks);
}

}  // namespace velota
