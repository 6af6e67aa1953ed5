// load_images: the thirteen pictures of the first scene, the palette
// settings and the road tiles in their first state.
#include <array>

#include "game/code_places.h"
#include "game/game.h"

namespace velota {

using namespace tuning;

namespace {

struct LoadItem {
  std::string_view file;
  ImageBuffer GameState::*buffer;
  int values;
};

// In the order the files are read. molm2's file fills only the first 601
// words of its buffer; the rest stays as it was.
constexpr std::array<LoadItem, 13> kLoadList{{
    {"spri", &GameState::spri, kPictureWords},
    {"taxi2", &GameState::taxi2, kPictureWords},
    {"taxim2", &GameState::taxim2, kPictureWords},
    {"burn2", &GameState::burn2, kPictureWords},
    {"burnm", &GameState::burnm, kPictureWords},
    {"mask", &GameState::mask, kPictureWords},
    {"acropo", &GameState::background, kBackgroundWords},
    {"mol2", &GameState::mol2, kShotPictureWords},
    {"molm2", &GameState::molm2, kShotPictureWords},
    {"spri2", &GameState::spri2, kPictureWords},
    {"road", &GameState::road, kPictureWords},
    {"roa", &GameState::roa, kPictureWords},
    {"roa2", &GameState::roa2, kPictureWords},
}};

}  // namespace

void Game::load_images() {
  PlaceScope place(services_.failures, places::load_images);
  for (const LoadItem& item : kLoadList) {
    read_image_file(services_.files, item.file, state_.*item.buffer, item.values);
  }
  for (const PaletteSetting& setting : kLoadImagesPalette) {
    services_.display.set_palette(setting.attribute, setting.colour);
  }
  for (int tile = 1; tile <= kTiles; ++tile) state_.tile_state[tile] = kTileRoad1;
}

}  // namespace velota
