// game_over: the story text, the wait for Space and the restart, all inside
// the frame in which the last life went.
#include <array>

#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

namespace {
constexpr int kMessageRow = 10, kMessageColumn = 1;
// One print with line end each; the empty ones only move the cursor.
constexpr std::array<std::string_view, 10> kMessage{{
    "             You smash your head on a taxi",
    "            The beatifull Tiwa now is married",
    "            With the butcher and you are in",
    "               the hospital",
    "",
    "",
    "",
    "",
    "",
    "               please press spce to try again",
}};
}  // namespace

void Game::game_over() {
  PlaceScope place(services_.failures, places::game_over);
  services_.text.locate(kMessageRow, kMessageColumn);
  for (std::string_view line : kMessage) services_.text.print_text(line, true);
  // A new game, shown behind the story until Space.
  GameState& s = state_;
  s.lives = kStartLives;
  s.energy = kFullEnergy;
  s.player_x = kPlayerLeftBound;
  s.taxi_active = 0;
  s.score = 0.0f;
  s.speed_up = kSpeedUpLevel1;
  s.scene_speed_up = kSpeedUpLevel1;
  services_.display.copy_page(kHiddenPage, kShownPage);
  wait_for_space();
  services_.display.clear_screen();
  load_images();
  draw_scene(kRoadColour);
}

}  // namespace velota
