/*
 * Replays the game's palette changes to find the colours of a scene. scene_palette layers settings
 * over the default palette, later ones overwriting earlier ones, and palette_rgb converts the
 * result. attribute_is_constant compares the palettes of all scenes and their restart variants.
 */
#include "tools/img/scene_palette.h"

#include <stdexcept>

namespace velota::img {

namespace {

struct Setting {
  int attribute;
  ColourValue colour;
};

// The palette settings of load_images, in its order.
constexpr Setting kLoadImages[] = {{12, 1}, {9, 4}, {14, 9}, {2, 7}, {6, 8}, {5, 8}, {11, 6}};
constexpr Setting kScene2[] = {{1, 30}, {3, 38}};
constexpr Setting kScene3[] = {{4, 8}, {5, 7}, {6, 24}};
constexpr Setting kScene4[] = {{1, 32}};

void apply_settings(Palette16& palette, std::span<const Setting> settings) {
  for (const Setting& s : settings) palette[s.attribute] = s.colour;
}

// Entering scenes 2..last, one after the other.
void enter_scenes(Palette16& palette, int last) {
  if (last >= 2) apply_settings(palette, kScene2);
  if (last >= 3) apply_settings(palette, kScene3);
  if (last >= 4) apply_settings(palette, kScene4);
}

constexpr int kVariants1[] = {0, 2, 3, 4};
constexpr int kVariants2[] = {0, 3};  // after scene 4 as after scene 3
// Entering scene 3 or 4 sets attributes 1, 3, 4, 5 and 6 anew, which are all that the scene
// settings touch, so an earlier game leaves no trace.
constexpr int kVariantsNone[] = {0};

}  // namespace

Palette16 scene_palette(int scene, int restarted_from) {
  if (scene < 1 || scene > kSceneCount) throw std::invalid_argument("no such scene");
  if (restarted_from != 0 && (restarted_from < 2 || restarted_from > kSceneCount))
    throw std::invalid_argument("no such scene to restart from");
  Palette16 palette = default_palette9();
  apply_settings(palette, kLoadImages);
  // A restart reapplies load_images but not the defaults. After a loss in scene 3, scene 1 gets 5
  // and 6 back at 8, while 1, 3 and 4 keep 30, 38 and 8.
  if (restarted_from != 0) {
    enter_scenes(palette, restarted_from);
    apply_settings(palette, kLoadImages);
  }
  enter_scenes(palette, scene);
  return palette;
}

PaletteRgb palette_rgb(const Palette16& palette) {
  PaletteRgb rgb{};
  for (int a = 0; a < 16; ++a) rgb[a] = colour_value_rgb(palette[a]);
  return rgb;
}

bool attribute_is_constant(int attribute) {
  // Worked out once, on the first call. Since this calls scene_palette and scene_restart_variants,
  // neither of them may call back into it.
  static const std::array<bool, 16> kConstant = [] {
    std::array<bool, 16> constant{};
    constant.fill(true);
    const Palette16 first = scene_palette(1);
    for (int scene = 1; scene <= kSceneCount; ++scene) {
      for (int from : scene_restart_variants(scene)) {
        const Palette16 p = scene_palette(scene, from);
        for (int a = 0; a < 16; ++a) constant[a] = constant[a] && p[a] == first[a];
      }
    }
    return constant;
  }();
  return attribute >= 0 && attribute < 16 && kConstant[attribute];
}

std::span<const int> scene_restart_variants(int scene) {
  switch (scene) {
    case 1:
      return kVariants1;
    case 2:
      return kVariants2;
    default:
      return kVariantsNone;
  }
}

}  // namespace velota::img
