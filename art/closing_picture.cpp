// The closing picture: the happy end the story owes its hero. Instead of
// the hospital, the wedding: he and the beautiful Tiwa hand in hand under
// an arch of roses on the shore, the sun going down into the sea behind
// them. Painted in full colour with four samples a pixel, then reduced to
// the 256 colours of the 320x200 mode: the colours are chosen from the
// picture itself (median cut), entry 0 black for the text's background and
// entry 15 a warm white for "press space".
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "art/artwork.h"
#include "art/colour.h"
#include "art/dither.h"
#include "art/noise.h"

namespace velota::art {

namespace {

constexpr int kW = 320, kH = 200;
constexpr float kHorizon = 122;
constexpr float kSunX = 214, kSunY = 116, kSunR = 30;
// The 320x200 screen fills a 4:3 monitor: a pixel is 1.2 times as tall as wide.
constexpr float kAspect = 1.2f;

bool in_ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

bool in_polygon(float x, float y, std::initializer_list<Point> points) {
  bool inside = false;
  const Point* p = points.begin();
  const std::size_t n = points.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    if ((p[i].y > y) != (p[j].y > y) &&
        x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      inside = !inside;
  }
  return inside;
}

// Distance from (x, y) to the segment a-b, in true proportions.
float to_segment(float x, float y, Point a, Point b) {
  const float ax = a.x, ay = a.y * kAspect, bx = b.x, by = b.y * kAspect;
  const float px = x, py = y * kAspect;
  const float vx = bx - ax, vy = by - ay;
  const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(ax + t * vx - px, ay + t * vy - py);
}

Colour sunset(float t) {
  const struct {
    float t;
    Colour c;
  } stops[] = {{0, rgb(40, 20, 90)},
               {0.35f, rgb(130, 50, 130)},
               {0.6f, rgb(230, 90, 110)},
               {0.82f, rgb(255, 150, 80)},
               {1, rgb(255, 210, 120)}};
  if (t <= 0) return stops[0].c;
  for (std::size_t i = 1; i < std::size(stops); ++i)
    if (t <= stops[i].t)
      return mix(stops[i - 1].c, stops[i].c, (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t));
  return stops[std::size(stops) - 1].c;
}

Colour sky(float x, float y) {
  const float t = y / kHorizon;
  Colour c = sunset(t);
  // The glow round the sun.
  const float d = std::hypot(x - kSunX, (y - kSunY) * kAspect) / 150;
  c = mix(c, rgb(255, 230, 150), 0.75f * std::exp(-d * d * 5));
  // Long thin clouds lit from below.
  const float band = fbm(x / 60.0f, y / 5.0f, 301);
  if (band > 0.6f && y < 95) {
    const float k = smoothstep(0.6f, 0.75f, band);
    c = mix(c, mix(rgb(255, 150, 120), rgb(120, 40, 90), 1 - t), k * 0.8f);
  }
  return c;
}

Colour sea(float x, float y) {
  const float depth = (y - kHorizon) / (kH - kHorizon);
  Colour c = mix(rgb(150, 70, 110), rgb(30, 15, 60), std::pow(depth, 0.6f));
  // The sun's path on the water: glitter that widens towards us.
  const float spread = 14 + depth * 60;
  const float path = std::exp(-std::pow((x - kSunX) / spread, 2.0f));
  const float ripple = std::sin(y * 2.3f + std::sin(x * 0.35f) * 1.5f) * 0.5f + 0.5f;
  c = mix(c, rgb(255, 200, 110), path * (0.35f + 0.65f * ripple * ripple));
  return c;
}

Colour sun(float x, float y, Colour behind) {
  if (y > kHorizon || !in_ellipse(x, y * kAspect, kSunX, kSunY * kAspect, kSunR, kSunR))
    return behind;
  const float t = (y - (kSunY - kSunR / kAspect)) / (kSunR / kAspect);
  return mix(rgb(255, 250, 200), rgb(255, 150, 60), clamp01(t * 0.8f));
}

// The shore: a dark headland on the left, the beach they stand on.
float shore_top(float x) { return 170 + 6 * std::sin(x / 50.0f) + 4 * fbm(x / 20.0f, 1, 311); }

struct Figures {
  // Groom on the left, bride on the right, their hands joined between them.
  static constexpr float kFeet = 182;
  static constexpr float kGroomX = 136, kBrideX = 168;

  static bool groom(float x, float y) {
    const float g = kGroomX;
    if (in_ellipse(x, y, g, 112, 6.5f, 6.5f / kAspect * 1.05f)) return true;  // head
    if (in_polygon(x, y, {{g - 4, 117}, {g + 4, 117}, {g + 3, 122}, {g - 3, 122}})) return true;
    if (in_polygon(x, y, {{g - 10, 122}, {g + 10, 122}, {g + 8, 152}, {g - 9, 152}})) return true;
    if (to_segment(x, y, {g - 4, 150}, {g - 5, kFeet - 1}) < 4.2f) return true;  // legs
    if (to_segment(x, y, {g + 4, 150}, {g + 5, kFeet - 1}) < 4.2f) return true;
    if (in_ellipse(x, y, g - 6, kFeet, 5, 2)) return true;
    if (in_ellipse(x, y, g + 8, kFeet, 5, 2)) return true;
    if (to_segment(x, y, {g + 8, 125}, {g + 15, 140}) < 3.2f) return true;  // arm to her
    if (to_segment(x, y, {g + 15, 140}, {kBrideX - 12, 139}) < 3.0f) return true;
    if (to_segment(x, y, {g - 9, 125}, {g - 11, 148}) < 3.2f) return true;
    return false;
  }

  static bool bride(float x, float y) {
    const float b = kBrideX;
    if (in_ellipse(x, y, b, 116, 6, 6 / kAspect * 1.05f)) return true;  // head
    if (in_polygon(x, y, {{b - 3, 121}, {b + 3, 121}, {b + 3, 125}, {b - 3, 125}})) return true;
    return dress(x, y);
  }

  static bool dress(float x, float y) {
    const float b = kBrideX;
    // Bodice, then a skirt that flares to the ground.
    return in_polygon(x, y,
                      {{b - 7, 125},
                       {b + 7, 125},
                       {b + 5, 145},
                       {b + 24, kFeet + 1},
                       {b - 20, kFeet + 1},
                       {b - 5, 145}});
  }

  static bool veil(float x, float y) {
    const float b = kBrideX;
    return in_polygon(
        x, y,
        {{b - 2, 109}, {b + 6, 111}, {b + 22, 140}, {b + 34, 170}, {b + 20, 168}, {b + 8, 130}});
  }
};

Colour figures(float x, float y, Colour behind) {
  // Backlit: dark shapes with a warm rim on the sun's side.
  const auto rim = [&](auto inside, Colour body, Colour light) -> std::optional<Colour> {
    if (!inside(x, y)) return std::nullopt;
    const bool lit = !inside(x + 1.6f, y) || !inside(x + 1.0f, y - 1.2f);
    return lit ? light : body;
  };
  if (auto c = rim(Figures::veil, rgb(230, 200, 220), rgb(255, 240, 220))) {
    if (!Figures::bride(x, y)) return mix(behind, *c, 0.55f);
  }
  if (auto c = rim(Figures::bride, rgb(235, 215, 225), rgb(255, 245, 225))) {
    // The dress in soft folds, shaded on the side away from the sun.
    const float fold = 0.5f + 0.5f * std::sin((x - Figures::kBrideX) * 0.55f + y * 0.05f);
    const float away = clamp01((Figures::kBrideX + 4 - x) / 24);
    Colour d = mix(*c, rgb(160, 120, 170), 0.25f * fold + 0.45f * away);
    if (y < 124 && !Figures::dress(x, y)) {
      // Her face in shadow, her hair dark, a garland of flowers.
      // She looks to him, so her hair is what the sun lights.
      const bool hair = y < 114.5f || x > Figures::kBrideX + 1.5f;
      d = hair ? rgb(90, 40, 35) : rgb(170, 105, 95);
      if (y > 110 && y < 112.5f) d = rgb(255, 120, 160);
    }
    return d;
  }
  if (auto c = rim(Figures::groom, rgb(30, 20, 45), rgb(255, 170, 90))) {
    Colour d = *c;
    if (y > 123 && y < 135 && std::abs(x - Figures::kGroomX) < 2.2f)
      d = rgb(250, 240, 240);  // shirt
    if (y > 122 && y < 125 && std::abs(x - Figures::kGroomX) < 1.5f)
      d = rgb(200, 30, 60);                                                             // bow tie
    if (y < 112 && y > 104 && d.r < 100) d = rgb(15, 10, 20);                           // hair
    if (in_ellipse(x, y, Figures::kGroomX - 5, 125, 2.2f, 1.8f)) d = rgb(240, 60, 90);  // rose
    return d;
  }
  // The bouquet in her free hand.
  if (in_ellipse(x, y, Figures::kBrideX + 9, 138, 4.5f, 3.6f)) {
    const float n = hash01(int(x * 2), int(y * 2), 321);
    return n < 0.5f ? rgb(250, 90, 140) : n < 0.8f ? rgb(255, 230, 240) : rgb(60, 140, 60);
  }
  return behind;
}

Colour arch(float x, float y, Colour behind) {
  // An arch of roses over them: a dark frame with flowers along it.
  const float cx = 152, cy = 120, rx = 52, ry = 64;
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  const float r = std::sqrt(dx * dx + dy * dy);
  const bool post =
      (std::abs(x - (cx - rx)) < 3 || std::abs(x - (cx + rx)) < 3) && y > cy && y < 186;
  const bool curve = y <= cy && std::abs(r - 1) < 0.05f;
  if (!post && !curve) return behind;
  const float leaf = hash01(int(x * 1.5f), int(y * 1.5f), 331);
  if (leaf < 0.25f) return rgb(245, 80, 120);
  if (leaf < 0.35f) return rgb(255, 220, 230);
  if (leaf < 0.75f) return rgb(30, 70, 40);
  return rgb(60, 110, 50);
}

Colour palm(float x, float y, Colour behind) {
  // A palm leaning in from the right edge, a silhouette.
  const Point base = {310, 200}, top = {262, 70};
  for (int k = 0; k < 12; ++k) {
    const float u0 = k / 12.0f, u1 = (k + 1) / 12.0f;
    const auto at = [&](float u) {
      return Point{base.x + (top.x - base.x) * u + 18 * std::sin(u * 3.1f),
                   base.y + (top.y - base.y) * u};
    };
    if (to_segment(x, y, at(u0), at(u1)) < 5.5f - 2.5f * u0) return rgb(25, 10, 30);
  }
  for (int f = 0; f < 9; ++f) {
    const float a = -2.8f + f * 0.62f;
    Point prev = top;
    for (int k = 1; k <= 8; ++k) {
      const float u = k / 8.0f;
      const Point p = {top.x + std::cos(a) * 55 * u, top.y + std::sin(a) * 40 * u + 22 * u * u};
      if (to_segment(x, y, prev, p) < 4.5f * (1 - u) + 1.2f) return rgb(25, 10, 30);
      prev = p;
    }
  }
  return behind;
}

Colour birds(float x, float y, Colour behind) {
  const float flock[][2] = {{60, 40}, {74, 34}, {88, 44}, {250, 28}};
  for (const auto& b : flock) {
    if (to_segment(x, y, {b[0] - 5, b[1] - 2}, {b[0], b[1]}) < 0.8f ||
        to_segment(x, y, {b[0] + 5, b[1] - 2}, {b[0], b[1]}) < 0.8f)
      return rgb(60, 20, 60);
  }
  return behind;
}

Colour picture_at(float x, float y) {
  Colour c = y < kHorizon ? sun(x, y, sky(x, y)) : sea(x, y);
  c = birds(x, y, c);
  if (y > shore_top(x)) {
    const float depth = (y - shore_top(x)) / 30;
    c = mix(rgb(120, 60, 70), rgb(40, 20, 35), clamp01(depth));
    // Wet sand shines with the sun's colour near the water.
    c = mix(c, rgb(230, 140, 90),
            0.4f * std::exp(-depth * 8) * std::exp(-std::pow((x - kSunX) / 60, 2.0f)));
  }
  c = arch(x, y, c);
  c = figures(x, y, c);
  c = palm(x, y, c);
  // A dark foot for the "press space" line to stand on.
  if (y > 188) c = mix(c, rgb(10, 5, 15), clamp01((y - 188) / 6));
  return c;
}

// Median cut over the picture's colours into `count` boxes.
std::vector<Colour> median_cut(const std::vector<Colour>& pixels, int count) {
  struct Box {
    std::vector<Colour> members;
  };
  std::vector<Box> boxes{{pixels}};
  const auto channel = [](const Colour& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; };
  while (int(boxes.size()) < count) {
    // Split the box with the widest spread, weighted by its size.
    int best = -1, best_channel = 0;
    float best_score = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
      if (boxes[i].members.size() < 2) continue;
      for (int k = 0; k < 3; ++k) {
        float lo = 1e9f, hi = -1e9f;
        for (const Colour& c : boxes[i].members) {
          lo = std::min(lo, channel(c, k));
          hi = std::max(hi, channel(c, k));
        }
        const float score = (hi - lo) * std::sqrt(float(boxes[i].members.size()));
        if (score > best_score) {
          best_score = score;
          best = i;
          best_channel = k;
        }
      }
    }
    if (best < 0 || best_score <= 0) break;
    std::vector<Colour>& m = boxes[best].members;
    std::sort(m.begin(), m.end(), [&](const Colour& a, const Colour& b) {
      return channel(a, best_channel) < channel(b, best_channel);
    });
    Box upper{std::vector<Colour>(m.begin() + m.size() / 2, m.end())};
    m.resize(m.size() / 2);
    boxes.push_back(std::move(upper));
  }
  std::vector<Colour> colours;
  for (const Box& b : boxes) {
    Colour sum{};
    for (const Colour& c : b.members) sum = add(sum, c);
    colours.push_back(scale(sum, 1.0f / b.members.size()));
  }
  return colours;
}

}  // namespace

ClosingPicture paint_closing_picture() {
  std::vector<Colour> pixels(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      Colour sum{};
      for (int s = 0; s < 4; ++s)
        sum = add(sum, picture_at(x + 0.25f + 0.5f * (s & 1), y + 0.25f + 0.5f * (s >> 1)));
      pixels[y * kW + x] = scale(sum, 0.25f);
    }
  }
  // 254 colours from the picture, then black at 0 and the text's white at 15.
  std::vector<Colour> chosen = median_cut(pixels, 254);
  ClosingPicture result;
  const auto six = [](float v) {
    return static_cast<std::uint8_t>(std::clamp(int(std::lround(v * 63 / 255)), 0, 63));
  };
  std::vector<int> entries;  // the palette entries free for the picture
  for (int i = 0; i < 256; ++i)
    if (i != 0 && i != 15) entries.push_back(i);
  result.colours[0] = {0, 0, 0};
  result.colours[15] = {63, 61, 52};
  for (std::size_t k = 0; k < entries.size() && k < chosen.size(); ++k)
    result.colours[entries[k]] = {six(chosen[k].r), six(chosen[k].g), six(chosen[k].b)};
  std::vector<Colour> shown(256);
  for (int i = 0; i < 256; ++i)
    shown[i] = rgb(widen6(result.colours[i][0]), widen6(result.colours[i][1]),
                   widen6(result.colours[i][2]));
  // Each pixel to the nearest colour, a light ordered dither against banding.
  result.frame.resize(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float jitter = (bayer4(x, y) - 7.5f) * 0.9f;
      const Colour target = add(pixels[y * kW + x], rgb(jitter, jitter, jitter));
      int best = 0;
      float best_d = 1e30f;
      for (int i = 0; i < 256; ++i) {
        if (i == 15 && entries.size() >= chosen.size())
          continue;  // keep the text's white for the text
        const float dr = target.r - shown[i].r, dg = target.g - shown[i].g,
                    db = target.b - shown[i].b;
        const float d = 0.3f * dr * dr + 0.55f * dg * dg + 0.15f * db * db;
        if (d < best_d) {
          best_d = d;
          best = i;
        }
      }
      result.frame[y * kW + x] = static_cast<std::uint8_t>(best);
    }
  }
  return result;
}

}  // namespace velota::art
