/*
 * Turns shape functions into white sprites whose alpha carries the picture. The Sdf functions give
 * a distance for a point, MakeShapeSprite turns that distance into an alpha, and MakeAlphaSprite
 * samples the alpha at each pixel centre. Name and size are set at once, but the sampling sits in
 * a stored callback that runs when the pixels are first needed.
 */
#include "engine/content/SpriteCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Sdf {
namespace {
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
}  // namespace

float Circle(Vector2 p, Vector2 centre, float radius) { return (p - centre).Magnitude() - radius; }

// The box is shrunk by `radius` and the result grown back by it, which rounds the corners. With
// half 1 and radius 0.3, the point (1, 0) gives q = (0.3, -0.7), so 0.3 + 0 - 0.3 = 0: on the
// edge.
float Box(Vector2 p, Vector2 centre, Vector2 half, float radius) {
  Vector2 d = p - centre;
  Vector2 q{std::fabs(d.x) - half.x + radius, std::fabs(d.y) - half.y + radius};
  Vector2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return outside.Magnitude() + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Segment(Vector2 p, Vector2 a, Vector2 b, float halfThickness) {
  Vector2 pa = p - a, ba = b - a;
  float len2 = Dot(ba, ba);
  float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
  return (pa - ba * h).Magnitude() - halfThickness;
}

float Ring(Vector2 p, Vector2 centre, float radius, float halfThickness) {
  return std::fabs((p - centre).Magnitude() - radius) - halfThickness;
}

float Polygon(Vector2 p, const Vector2* v, int n) {
  float d = Dot(p - v[0], p - v[0]);
  float s = 1;
  // Each edge that crosses the point's height on one side of it flips the sign, so either winding
  // works; neighbouring points must differ, as the squared edge length divides.
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    Vector2 e = v[j] - v[i];
    Vector2 w = p - v[i];
    Vector2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
    d = std::min(d, Dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

Vector2 Rotate(Vector2 p, float degrees) {
  float r = -degrees * 3.14159265f / 180.0f;
  float c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}
}  // namespace Sdf

namespace {
// Picture units per pixel: the longer axis spans 2 units.
float UnitsPerPixel(int w, int h) { return 2.0f / static_cast<float>(std::max(w, h)); }

Vector2 PixelCentre(int x, int y, int w, int h) {
  float u = UnitsPerPixel(w, h);
  return {(x + 0.5f - w * 0.5f) * u, (h * 0.5f - (y + 0.5f)) * u};
}
}  // namespace

SpriteRef MakeAlphaSprite(const std::string& name, int w, int h, AlphaField alpha) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  s->pixelWidth = w;
  s->pixelHeight = h;
  s->MakePixelsOnFirstUse([w, h, alpha = std::move(alpha)] {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    unsigned char* out = rgba.data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x, out += 4) {
        // Shape ramps run past 0..1, so clamp before the byte conversion.
        float a = std::clamp(alpha(PixelCentre(x, y, w, h)), 0.0f, 1.0f);
        out[0] = out[1] = out[2] = 255;
        out[3] = static_cast<unsigned char>(std::lround(a * 255.0f));
      }
    return rgba;
  });
  return s;
}

SpriteRef MakeShapeSprite(const std::string& name, int w, int h, DistanceField distance) {
  float u = UnitsPerPixel(w, h);
  // Coverage of a pixel by the shape's edge: a one-pixel ramp centred on the boundary.
  return MakeAlphaSprite(name, w, h, [u, distance = std::move(distance)](Vector2 p) { return 0.5f - distance(p) / u; });
}
