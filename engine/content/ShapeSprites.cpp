#include "engine/content/ShapeSprites.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/content/SpriteCanvas.h"

namespace {
float Smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A bright core with a halo that fades to nothing at the picture's edge.
SpriteRef GlowDisc() {
  return MakeAlphaSprite("glow_disc", 128, 128, [](Vector2 p) {
    float r = p.Magnitude();
    float core = 1 - Smoothstep(0.44f, 0.52f, r);
    float halo = r < 1 ? 0.9f * std::pow(1 - r, 1.4f) : 0.0f;
    return std::max(core, halo);
  });
}

SpriteRef Square() {
  return MakeAlphaSprite("square", 8, 8, [](Vector2) { return 1.0f; });
}

// A capsule four times as long as it is tall (one pixel of margin for the edge ramp).
SpriteRef RoundedBar() {
  const float u = 2.0f / 256;
  return MakeShapeSprite("rounded_bar", 256, 64, [u](Vector2 p) {
    float r = 0.25f - u;
    return Sdf::Segment(p, {-1 + r + u, 0}, {1 - r - u, 0}, r);
  });
}

// The ring of radial fills and power-up indicators.
SpriteRef Ring() {
  return MakeShapeSprite("ring", 128, 128, [](Vector2 p) { return Sdf::Ring(p, {0, 0}, 0.89f, 0.09f); });
}

SpriteRef Dot() {
  return MakeShapeSprite("dot", 32, 32, [](Vector2 p) { return Sdf::Circle(p, {0, 0}, 0.92f); });
}

SpriteRef Panel() {
  return MakeShapeSprite("panel", 128, 128, [](Vector2 p) { return Sdf::Box(p, {0, 0}, {0.98f, 0.98f}, 0.3f); });
}

// A rounded rectangle for nine-slice drawing: the borders are the corners' radius (48 px), the
// centre two pixels stretch. Drawn sliced, a card of any size keeps round, smooth corners.
constexpr int kRoundedRadius = 48, kRoundedBorder = kRoundedRadius, kRoundedSize = 2 * kRoundedBorder + 2;
SpriteRef RoundedPanel() {
  const float u = 2.0f / kRoundedSize;
  auto sprite = MakeShapeSprite("rounded_panel", kRoundedSize, kRoundedSize, [u](Vector2 p) {
    return Sdf::Box(p, {0, 0}, {1 - 0.5f * u, 1 - 0.5f * u}, kRoundedRadius * u);
  });
  auto sliced = std::make_shared<Sprite>(*sprite);
  sliced->borderLeft = sliced->borderBottom = sliced->borderRight = sliced->borderTop = kRoundedBorder;
  return sliced;
}

// Both ends of a button as half circles: a disc for nine-slice drawing whose borders are its
// radius. Drawn with borders of half the button's height (the drawing never lets the corners
// take more than the rectangle), each end is a true semicircle at any width.
constexpr int kPillRadius = 48, kPillSize = 2 * kPillRadius + 2;
SpriteRef Pill() {
  const float u = 2.0f / kPillSize;
  auto sprite = MakeShapeSprite("pill", kPillSize, kPillSize, [u](Vector2 p) {
    return Sdf::Box(p, {0, 0}, {1 - 0.5f * u, 1 - 0.5f * u}, 1 - 0.5f * u);
  });
  auto sliced = std::make_shared<Sprite>(*sprite);
  sliced->borderLeft = sliced->borderBottom = sliced->borderRight = sliced->borderTop = kPillRadius;
  return sliced;
}

// A pill with a knob: on is filled with the knob set apart by a thin gap at the right; off is an
// outline with the knob at the left.
SpriteRef Switch(bool on) {
  const char* name = on ? "switch_on" : "switch_off";
  return MakeShapeSprite(name, 128, 64, [on](Vector2 p) {
    float pill = Sdf::Segment(p, {-0.5f, 0}, {0.5f, 0}, 0.47f);
    Vector2 knob{on ? 0.5f : -0.5f, 0};
    float knobDisc = Sdf::Circle(p, knob, 0.33f);
    if (on) {
      float gap = Sdf::Ring(p, knob, 0.37f, 0.04f);
      return std::max(pill, -gap);
    }
    float outline = std::fabs(pill + 0.05f) - 0.05f;
    return std::min(outline, knobDisc);
  });
}
}  // namespace

SpriteRef MakeShapeSpriteNamed(const std::string& name) {
  if (name == "glow_disc") return GlowDisc();
  if (name == "square") return Square();
  if (name == "rounded_bar") return RoundedBar();
  if (name == "ring") return Ring();
  if (name == "dot") return Dot();
  if (name == "panel") return Panel();
  if (name == "rounded_panel") return RoundedPanel();
  if (name == "pill") return Pill();
  if (name == "switch_on") return Switch(true);
  if (name == "switch_off") return Switch(false);
  return nullptr;
}
