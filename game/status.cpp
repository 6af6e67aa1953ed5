// Status display and page presentation: energy, lives, score and level,
// then the drawing page shown.
#include <array>

#include "game/game.h"

namespace velota {

using namespace tuning;

namespace {
struct LevelText {
  float speed_up;
  std::string_view text;
};
constexpr std::array<LevelText, 5> kLevelTexts{{
    {kSpeedUpLevel1, "LEVEL: 1"},
    {kSpeedUpLevel2, "LEVEL: 2"},
    {kSpeedUpLevel3, "LEVEL: 3"},
    {kSpeedUpLevel4, "LEVEL: 4"},
    {kSpeedUpLevel5, "LEVEL: 5"},
}};
}  // namespace

void Game::status_display() {
  Display& display = services_.display;
  Text& text = services_.text;
  display.fill_box(kBarLeft, kBarTop, state_.energy, kBarBottom, kBarColour);  // the energy bar

  text.locate(kLivesRow, kStatusColumn);
  text.print_text(kLivesText, false);
  text.print_integer(state_.lives, true);
  if (state_.lives <= 0) game_over();  // returns with the game restarted

  text.locate(kScoreRow, kStatusColumn);
  text.print_text(kScoreText, false);
  text.print_real(state_.score, true);

  for (const LevelText& level : kLevelTexts) {  // exact comparisons
    if (state_.speed_up == level.speed_up) {
      text.locate(kLevelRow, kStatusColumn);
      text.print_text(level.text, true);
    }
  }

  display.copy_page(kHiddenPage, kShownPage);
  // The bar is wiped on the drawing page only, so the next frame draws it afresh.
  display.fill_box(kBarLeft, kBarTop, state_.energy, kBarBottom, kEraseColour);
}

}  // namespace velota
