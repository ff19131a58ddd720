/*
 * Draws the program's icon pixel by pixel, with no image file. MakeAppIcon walks the rows from the
 * top, turns each pixel's centre into a point in [-1, 1] and asks Shade for its colour. Shade
 * layers background, walls, trail, halo and core in that order, each painted over the last, and
 * the result is rounded to RGBA bytes.
 */
#include "engine/content/AppIcon.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Color.h"
#include "engine/content/SpriteCanvas.h"

namespace {
constexpr Color kShaftLow{0.05f, 0.06f, 0.14f, 1};
constexpr Color kShaftHigh{0.17f, 0.1f, 0.3f, 1};
constexpr Color kHalo{1, 0.478f, 0.176f, 1};  // the interface's orange
constexpr Color kCore{1, 0.96f, 0.86f, 1};

float Smooth(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Colour and coverage at a point of the picture (units: [-1, 1], y up).
Color Shade(Vector2 p, float pixel) {
  const float tile = Sdf::Box(p, {0, 0}, {0.94f, 0.94f}, 0.36f);
  // Distances are negative inside a shape, so this ramps from 1 to 0 across one pixel centred on
  // the edge: exactly on the edge gives 0.5. The other shapes below use the same ramp.
  const float coverage = std::clamp(0.5f - tile / pixel, 0.0f, 1.0f);
  if (coverage <= 0) return {0, 0, 0, 0};
  Color c = Mix(kShaftLow, kShaftHigh, Smooth(-1, 1, p.y));
  // Two walls of the shaft, faint.
  const float walls =
      std::min(Sdf::Box(p, {-0.62f, -0.35f}, {0.05f, 0.28f}, 0.05f), Sdf::Box(p, {0.6f, 0.25f}, {0.05f, 0.22f}, 0.05f));
  c = Mix(c, {0.35f, 0.32f, 0.55f, 1}, 0.6f * std::clamp(0.5f - walls / pixel, 0.0f, 1.0f));
  // The trail the light left on its way up.
  const Vector2 light{0.08f, 0.2f};
  // Each dot is lower, smaller and fainter: the first has radius 0.063 and strength 0.57, the
  // third 0.039 and 0.21.
  for (int i = 1; i <= 3; ++i) {
    const Vector2 at{light.x - 0.1f * i, light.y - 0.24f * i};
    const float dot = Sdf::Circle(p, at, 0.075f - 0.012f * i);
    c = Mix(c, kHalo, (0.75f - 0.18f * i) * std::clamp(0.5f - dot / pixel, 0.0f, 1.0f));
  }
  // Halo, then the bright core.
  const float r = (p - light).Magnitude();
  c = Mix(c, kHalo, 0.85f * std::exp(-r * r / 0.09f));
  c = Mix(c, kCore, std::clamp(0.5f - (r - 0.2f) / pixel, 0.0f, 1.0f));
  // Set last because every Mix also blends alpha; the colour is not multiplied by it, as the
  // picture holds straight alpha.
  c.a = coverage;
  return c;
}
}  // namespace

SpriteRef MakeAppIcon(int size) {
  size = std::max(size, 16);
  auto s = std::make_shared<Sprite>();
  s->name = "app_icon";
  s->pixelWidth = size;
  s->pixelHeight = size;
  s->pixels.resize(static_cast<std::size_t>(size) * size * 4);
  const float pixel = 2.0f / static_cast<float>(size);
  unsigned char* out = s->pixels.data();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x, out += 4) {
      // The half offset samples pixel centres and y is flipped, since rows run downwards: at size
      // 16 the first pixel is (-0.9375, 0.9375).
      const Vector2 p{(x + 0.5f) * pixel - 1, 1 - (y + 0.5f) * pixel};
      const Color c = Shade(p, pixel);
      out[0] = static_cast<unsigned char>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
      out[1] = static_cast<unsigned char>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
      out[2] = static_cast<unsigned char>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
      out[3] = static_cast<unsigned char>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
    }
  return s;
}
