// Projectiles: fire_shot and fire_tone, the fire bombs' flight, hits and
// end, taxi_burnt and the victory siren.
#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

// The first free slot takes the throw: from the position the arrows gave this
// frame (not yet clamped) and the height of the previous frame. A throw at 0
// leaves its slot free, but it still sounds.
void Game::fire_shot() {
  PlaceScope place(services_.failures, places::fire_shot);
  GameState& s = state_;
  for (int k = 1; k <= kShotSlots; ++k) {
    if (s.shot_x[k] == 0) {
      s.shot_x[k] = s.player_x;
      s.shot_y[k] = s.jump_height;
      fire_tone();
      break;
    }
  }
  services_.display.copy_page(kHiddenPage, kShownPage);
}

void Game::fire_tone() {
  PlaceScope place(services_.failures, places::fire_tone);
  falling_tones(kThrowToneHigh, kThrowToneLow, kThrowToneStep, kThrowToneTicks);
}

void Game::fly_shots() {
  GameState& s = state_;
  for (int k = 1; k <= kShotSlots; ++k) {
    if (s.shot_x[k] == 0) continue;
    s.shot_x[k] = add16(s.shot_x[k], kShotStep);
    put_sprite(add16(s.shot_x[k], kShotDrawOffsetX), add16(kShotGroundY, -s.shot_y[k]), s.molm2,
               s.mol2);
  }
}

// A projectile thrown from the road at or right of the taxi's next position
// sets it on fire; once one has, the others fly on.
void Game::shot_hits() {
  GameState& s = state_;
  for (int k = 1; k <= kShotSlots; ++k) {
    if (s.taxi_active == 1 && add16(s.shot_x[k], kShotReach) >= s.taxi_x && s.shot_y[k] == 0 &&
        s.shot_x[k] != 0) {
      s.taxi_active = 0;
      put_sprite(add16(s.taxi_x, kBurningTaxiOffsetX), kTaxiY, s.burnm, s.burn2);
      services_.display.copy_page(kHiddenPage, kShownPage);
      taxi_burnt();
      s.shot_x[k] = 0;
      s.score = s.score + kBurntTaxiPoints;
    }
  }
}

void Game::free_shots() {
  for (int k = 1; k <= kShotSlots; ++k) {
    if (state_.shot_x[k] >= kShotLeaves) state_.shot_x[k] = 0;
  }
}

// The win test sees the score without this taxi's points.
void Game::taxi_burnt() {
  PlaceScope place(services_.failures, places::taxi_burnt);
  falling_tones(kBurnToneHigh, kBurnToneLow, kBurnToneStep, kBurnToneTicks);
  if (state_.score >= kWinningScore) {
    victory_siren();
    victory_outro();
  }
}

void Game::victory_siren() {
  for (int round = 0; round < kSirenRounds; ++round) {
    falling_tones(kSirenHigh, kSirenLow, kSirenStep, kSirenTicks);
    for (std::int16_t f = kSirenLow; f <= kSirenTop; f = add16(f, kSirenStep)) {
      play_tone(f, kSirenTicks);
    }
  }
}

}  // namespace velota
