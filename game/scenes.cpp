// Level scenes: change_scene and the drawing of a scene.
#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

// The chain 1 -> 2 -> 3 -> 4: a scene is entered only from the one before it.
void Game::change_scene() {
  PlaceScope place(services_.failures, places::change_scene);
  for (const SceneRow& scene : kScenes) {
    if (state_.speed_up == scene.speed_up && state_.scene_speed_up == scene.from_speed_up) {
      enter_scene(scene);
    }
  }
}

void Game::enter_scene(const SceneRow& scene) {
  read_image_file(services_.files, scene.picture, state_.background, kBackgroundWords);
  for (int i = 0; i < scene.palette_count; ++i) {
    const PaletteSetting& setting = scene.palette[static_cast<std::size_t>(i)];
    services_.display.set_palette(setting.attribute, setting.colour);
  }
  draw_scene(scene.road_colour);
  state_.scene_speed_up = scene.speed_up;
}

// The background, the road over its bottom, and the clean strip that each
// frame puts back to erase the moving figures.
void Game::draw_scene(int road_colour) {
  Display& display = services_.display;
  display.put_image(kBackgroundX, kBackgroundY, state_.background, PutMode::Copy);
  display.fill_box(kRoadLeft, kRoadTop, kRoadRight, kRoadBottom, road_colour);
  display.get_image(kStripLeft, kStripTop, kStripRight, kStripBottom, state_.road_strip);
}

}  // namespace velota
