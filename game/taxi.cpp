// The taxi: new_taxi, draw_and_move_taxi, taxi_reaches_player and
// taxi_hits_player.
#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

void Game::new_taxi() {
  if (is_one_of(outcome_, kTaxiOutcomes) && state_.taxi_active == 0) {
    state_.taxi_active = 1;
    state_.taxi_x = kTaxiArrivalX;
  }
}

// Drawn where it is, then moved: from here on taxi_x is where the next frame
// draws it, and the hit tests use that position.
void Game::draw_and_move_taxi() {
  GameState& s = state_;
  if (s.taxi_active != 1) return;
  put_sprite(s.taxi_x, kTaxiY, s.taxim2, s.taxi2);
  s.taxi_x = add16(s.taxi_x, -kTaxiStep);
}

// Jumping does not protect the player.
void Game::taxi_reaches_player() {
  if (state_.taxi_active == 1 && add16(state_.player_x, kTaxiReach) >= state_.taxi_x) {
    taxi_hits_player();
  }
}

void Game::taxi_hits_player() {
  PlaceScope place(services_.failures, places::taxi_hits_player);
  GameState& s = state_;
  s.taxi_active = 0;
  s.lives = add16(s.lives, -1);
  s.energy = kFullEnergy;
  falling_tones(kCrashToneHigh, kCrashToneLow, kCrashToneStep, kCrashToneTicks);
  s.player_x = kPlayerLeftBound;
  for (int tile = 1; tile <= kTiles; ++tile) tile_state(tile) = kTileRoad1;
}

}  // namespace velota
