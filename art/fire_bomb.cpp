// The fire bomb: a green bottle thrown spinning, a burning rag in its neck.
#include <cmath>

#include "art/artwork.h"
#include "art/figures.h"

namespace velota::art {

Canvas paint_fire_bomb() {
  // 24x36: 3 bytes a plane row, 108 of the 299 the buffer allows.
  Canvas c(24, 36, kClear);
  Ditherer d = figure_ditherer();
  const auto col = [&d](Colour k) {
    const Ditherer::Mix m = d.mix_for(k);
    return [m](int x, int y) { return tone(m.a, m.b, m.level, x, y); };
  };
  // The bottle, tilted forward along its flight; the low part of the
  // picture, so it flies at the height of the thrower's hand.
  const Point base = {7, 33}, shoulder = {13, 24}, lip = {16, 19};
  c.limb(base, shoulder, 9, 9, col(rgb(40, 150, 40)));
  c.limb(shoulder, lip, 4, 3.5f, col(rgb(40, 150, 40)));
  c.limb({8, 31}, {13, 25}, 2.5f, 2, col(rgb(140, 255, 140)));  // the glint
  c.limb({6.5f, 30}, {9, 27}, 3, 3, col(rgb(200, 180, 60)));    // fuel inside
  // The rag and its flame streaming back over the bottle.
  c.limb(lip, {18, 16}, 3, 3, solid(15));
  const Point flame[] = {{14, 17}, {17, 12}, {16, 6}, {13, 0}, {20, 5}, {23, 12}, {20, 18}};
  c.fill_polygon(flame, solid(9));
  const Point inner[] = {{16, 15}, {18, 10}, {17, 5}, {21, 10}, {20, 16}};
  c.fill_polygon(inner, col(rgb(240, 220, 60)));
  c.fill_rect(18, 12, 19, 15, solid(15));
  c.outline(0);
  return c;
}

}  // namespace velota::art
