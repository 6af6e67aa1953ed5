// The hero, seen from the side and facing the traffic on the right. The
// figure stands right of the picture's left edge, where the game's tests
// for hazards and taxis put him: centred about 88 pixels in, feet on the
// bottom row, which lands on the road at y 249.
#include <cmath>

#include "art/artwork.h"
#include "art/colour.h"
#include "art/figures.h"

namespace velota::art {

namespace {

constexpr int kWidth = 120, kHeight = 78;
constexpr float kCentre = 88;
// Heights in true proportions (units of a pixel's width), converted to rows
// when drawn.
constexpr float kGround = 77.5f * kPixelAspect;
constexpr float kHip = kGround - 37, kShoulder = kHip - 26, kHead = kShoulder - 9.5f;

Point at(float x, float y_units) { return {x, y_units / kPixelAspect}; }

Point step(Point from, float length, float degrees) {
  const float a = degrees * 3.14159265f / 180;
  return {from.x + length * std::sin(a), from.y + length * std::cos(a) / kPixelAspect};
}

struct Pose {
  float front_thigh, front_shin, back_thigh, back_shin;  // degrees from the vertical, + forward
  float front_arm, front_fore, back_arm, back_fore;
  float bob;  // how far the body sinks, in units
};

class Painter {
 public:
  explicit Painter(Canvas& c) : c_(c), d_(figure_ditherer()) {}

  Paint colour(Colour col) {
    const Ditherer::Mix m = d_.mix_for(col);
    return [m](int x, int y) { return tone(m.a, m.b, m.level, x, y); };
  }

  void leg(Point hip, float thigh_deg, float shin_deg, bool far) {
    const Point knee = step(hip, 18, thigh_deg);
    const Point ankle = step(knee, 17, shin_deg);
    const Colour jeans = far ? rgb(0, 0, 120) : rgb(20, 40, 200);
    c_.limb(hip, knee, 9, 7, colour(jeans));
    c_.limb(knee, ankle, 7, 6, colour(jeans));
    if (!far)
      c_.limb({hip.x + 2, hip.y + 1}, {knee.x + 1.5f, knee.y}, 2, 2, colour(rgb(60, 90, 255)));
    // The sneaker: toe forward, a grey sole.
    const Point toe = {ankle.x + 7, ankle.y + 1.5f};
    c_.limb({ankle.x - 2, ankle.y + 0.5f}, toe, 5, 4,
            colour(far ? rgb(170, 170, 170) : rgb(255, 255, 255)));
    c_.fill_rect(int(ankle.x - 4), int(ankle.y + 2), int(toe.x + 1), int(ankle.y + 2), solid(8));
  }

  void arm(Point shoulder, float upper_deg, float fore_deg, bool far) {
    const Point elbow = step(shoulder, 14, upper_deg);
    const Point wrist = step(elbow, 12, fore_deg);
    c_.limb(shoulder, elbow, 6.5f, 5.5f, colour(far ? rgb(120, 0, 0) : rgb(190, 10, 10)));
    c_.limb(elbow, wrist, 4.5f, 4, skin(far));
    c_.fill_ellipse(wrist.x, wrist.y + 0.5f, 2.6f, 2.2f, skin(far));
  }

  // Skin has no colour of its own here: olive and pink in a fine checker
  // read as a warm tan, red and olive as its shade.
  Paint skin(bool shade) {
    return shade ? Paint([](int x, int y) { return tone(11, 9, 8, x, y); })
                 : Paint([](int x, int y) { return tone(11, 13, 8, x, y); });
  }

  void body(const Pose& p) {
    const float bob = p.bob;
    const Point hip = at(kCentre, kHip + bob);
    const Point shoulder = at(kCentre + 1, kShoulder + bob);
    arm({shoulder.x - 1, shoulder.y + 1}, p.back_arm, p.back_fore, true);
    leg({hip.x - 1, hip.y}, p.back_thigh, p.back_shin, true);
    leg(hip, p.front_thigh, p.front_shin, false);
    // Torso: a T-shirt over the chest, the belt, the hip.
    const Point torso[] = {
        at(kCentre - 7, kShoulder + bob - 1), at(kCentre + 7, kShoulder + bob - 1),
        at(kCentre + 9, kShoulder + bob + 8), at(kCentre + 7, kHip + bob - 2),
        at(kCentre - 6, kHip + bob - 2),      at(kCentre - 8, kShoulder + bob + 10)};
    c_.fill_polygon(torso, [this](int x, int y) {
      return x < kCentre - 3 ? colour(rgb(130, 0, 0))(x, y) : colour(rgb(200, 10, 10))(x, y);
    });
    const Point belt[] = {at(kCentre - 6, kHip + bob - 3), at(kCentre + 7, kHip + bob - 3),
                          at(kCentre + 7, kHip + bob + 1), at(kCentre - 6, kHip + bob + 1)};
    c_.fill_polygon(belt, colour(rgb(20, 30, 150)));
    c_.fill_rect(int(kCentre - 6), int((kHip + bob - 2) / kPixelAspect), int(kCentre + 7),
                 int((kHip + bob - 2) / kPixelAspect), solid(0));
    c_.fill_rect(int(kCentre + 4), int((kHip + bob - 2) / kPixelAspect), int(kCentre + 5),
                 int((kHip + bob - 2) / kPixelAspect), solid(11));  // buckle
    // Neck and head.
    const Point neck = at(kCentre + 1, kShoulder + bob - 2);
    c_.limb(neck, at(kCentre + 2, kHead + bob + 4), 5, 5, skin(false));
    head(at(kCentre + 2, kHead + bob));
    arm(shoulder, p.front_arm, p.front_fore, false);
  }

  void head(Point h) {
    const float ry = 7.5f / kPixelAspect;
    c_.fill_ellipse(h.x, h.y, 7.2f, ry, skin(false));
    // Hair: a dark cap from the crown to the nape, a quiff at the front.
    c_.fill_where(
        [&](int x, int y) {
          const float dx = (x + 0.5f - h.x) / 7.6f, dy = (y + 0.5f - h.y) / (ry + 0.6f);
          if (dx * dx + dy * dy > 1) return false;
          return dy < -0.25f + 0.25f * dx || dx < -0.45f;
        },
        [](int x, int y) { return (x + y) % 5 == 0 ? std::uint8_t(8) : std::uint8_t(0); });
    c_.fill_rect(int(h.x + 3), int(h.y - ry - 0.5f), int(h.x + 6), int(h.y - ry + 0.5f), solid(0));
    // Ear, eye, nose, mouth.
    c_.fill_rect(int(h.x - 2), int(h.y), int(h.x - 1), int(h.y + 1), skin(true));
    c_.set(int(h.x + 4), int(h.y - 1), 0);
    c_.set(int(h.x + 4), int(h.y - 2), 8);
    c_.set(int(h.x + 7), int(h.y + 1), 13);
    c_.fill_rect(int(h.x + 3), int(h.y + 3), int(h.x + 5), int(h.y + 3), solid(9));
  }

 private:
  Canvas& c_;
  Ditherer d_;
};

}  // namespace

Canvas paint_pedestrian(bool walking_right) {
  Canvas c(kWidth, kHeight, kClear);
  Painter p(c);
  // Both pictures share one mask, so their outlines must match: the legs
  // and arms keep their places and swap which of them is in front (the
  // near limbs are the lighter ones), the knees bent a little differently.
  const Pose near_leg_ahead = {22, 6, -22, -30, -24, -4, 24, 40, 0};
  const Pose far_leg_ahead = {-22, -30, 22, 6, 24, 40, -24, -4, 0};
  p.body(walking_right ? far_leg_ahead : near_leg_ahead);
  c.outline(0);
  return c;
}

}  // namespace velota::art
