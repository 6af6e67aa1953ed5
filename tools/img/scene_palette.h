// The 16-colour palette in force while each scene is on the screen. The
// game starts from the mode's default palette; load_images and every scene
// change set some attributes and leave the others as they were, so what a
// scene looks like depends on the scenes entered before it.
#pragma once

#include <array>
#include <span>

#include "platform/display.h"

namespace velota::img {

using Palette16 = std::array<ColourValue, 16>;
using PaletteRgb = std::array<Rgb, 16>;

inline constexpr int kSceneCount = 4;

// The palette of scene 1..4 in a game reached from the first start
// (restarted_from 0) or after a game lost in scene 2..4.
Palette16 scene_palette(int scene, int restarted_from = 0);
PaletteRgb palette_rgb(const Palette16& palette);

// Attributes whose colour is the same in every scene: the only ones the
// figures and road tiles may use.
bool attribute_is_constant(int attribute);

// Every palette a scene's background can be seen through, as the restart
// it follows (0 = none); scene 1 has four, scene 2 two.
std::span<const int> scene_restart_variants(int scene);

}  // namespace velota::img
