/*
 * Describes each menu icon as a signed distance function, negative inside the shape, and turns the
 * one asked for into a sprite. The functions combine simple shapes with Union and Cut, where a
 * later Cut removes from everything joined before it. MakeIconSpriteNamed finds the function by
 * name in kIcons and hands it to MakeShapeSprite, so a new icon needs a function and a table row.
 */
#include "engine/content/IconSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/content/SpriteCanvas.h"

namespace {
using V = Vector2;
constexpr int kIconPixels = 128;
constexpr float kPi = 3.14159265f;

float Union(float a, float b) { return std::min(a, b); }
// Inside only where the point is inside `a` and outside `b`, hence the negated distance.
float Cut(float a, float b) { return std::max(a, -b); }

float Gear(V p) {
  float d = Sdf::Circle(p, {0, 0}, 0.6f);
  // Turning the point rather than the box puts a tooth every 45 degrees. Teeth span 0.54 to 0.9
  // from the centre, so they overlap the 0.6 disc and leave no gap.
  for (int k = 0; k < 8; ++k) d = Union(d, Sdf::Box(Sdf::Rotate(p, k * 45.0f), {0, 0.72f}, {0.15f, 0.18f}, 0.05f));
  return Cut(d, Sdf::Circle(p, {0, 0}, 0.27f));
}

float Trophy(V p) {
  float cup = std::max(Sdf::Circle(p, {0, 0.32f}, 0.52f), p.y - 0.78f);
  // Folding x onto the positive side draws both handles from one ring; the max keeps only its part
  // beyond x = 0.5.
  V q{std::fabs(p.x), p.y};
  float handle = std::max(Sdf::Ring(q, {0.5f, 0.45f}, 0.22f, 0.06f), 0.5f - q.x);
  float stem = Sdf::Box(p, {0, -0.38f}, {0.09f, 0.2f});
  float base = Sdf::Box(p, {0, -0.7f}, {0.4f, 0.11f}, 0.05f);
  return Union(Union(cup, handle), Union(stem, base));
}

float Palette(V p) {
  float d = Sdf::Box(p, {0, 0}, {0.86f, 0.7f}, 0.62f);
  d = Cut(d, Sdf::Circle(p, {0.38f, -0.34f}, 0.17f));
  d = Cut(d, Sdf::Circle(p, {0.62f, -0.6f}, 0.2f));
  const V spots[] = {{-0.45f, 0.15f}, {-0.12f, 0.42f}, {0.3f, 0.36f}, {-0.38f, -0.3f}};
  for (V s : spots) d = Cut(d, Sdf::Circle(p, s, 0.13f));
  return d;
}

float Play(V p) {
  const V tri[] = {{-0.36f, -0.58f}, {0.62f, 0}, {-0.36f, 0.58f}};
  // Subtracting from a distance grows the shape by that much and rounds its corners.
  return Sdf::Polygon(p, tri, 3) - 0.08f;
}

// A heart with its tip at the bottom (after Inigo Quilez's distance function).
float Heart(V p) {
  const float scale = 1.55f;
  // Moves the heart's tip, the origin of the formula, to y = -0.78 and folds the left half onto
  // the right.
  V q{std::fabs(p.x) / scale, (p.y + 0.78f) / scale};
  auto dot2 = [](V v) { return v.x * v.x + v.y * v.y; };
  float d;
  if (q.y + q.x > 1.0f) {
    d = std::sqrt(dot2(q - V{0.25f, 0.75f})) - std::sqrt(2.0f) / 4.0f;
  } else {
    float m = 0.5f * std::max(q.x + q.y, 0.0f);
    d = std::sqrt(std::min(dot2(q - V{0, 1}), dot2(q - V{m, m}))) * (q.x - q.y > 0 ? 1.0f : -1.0f);
  }
  // The formula ran in shrunken units; multiplying by the scale makes the result a distance in the
  // icon's own units again.
  return d * scale;
}

float Close(V p) {
  return Union(Sdf::Segment(p, {-0.55f, -0.55f}, {0.55f, 0.55f}, 0.13f),
               Sdf::Segment(p, {-0.55f, 0.55f}, {0.55f, -0.55f}, 0.13f));
}

float Lock(V p) {
  float body = Sdf::Box(p, {0, -0.3f}, {0.58f, 0.45f}, 0.12f);
  // Keeps the upper half of the ring, from y = 0.28 up. The legs reach from -0.02 to 0.3, joining
  // the arch above to the body, whose top is at 0.15.
  float arch = std::max(Sdf::Ring(p, {0, 0.28f}, 0.34f, 0.08f), 0.28f - p.y);
  V q{std::fabs(p.x), p.y};
  float legs = Sdf::Box(q, {0.34f, 0.14f}, {0.08f, 0.16f});
  float keyhole = Union(Sdf::Circle(p, {0, -0.2f}, 0.12f), Sdf::Box(p, {0, -0.4f}, {0.05f, 0.17f}, 0.03f));
  return Cut(Union(body, Union(arch, legs)), keyhole);
}

float Coin(V p) {
  float d = Sdf::Circle(p, {0, 0}, 0.86f);
  d = Cut(d, Sdf::Ring(p, {0, 0}, 0.66f, 0.05f));
  return Cut(d, Sdf::Box(p, {0, 0}, {0.1f, 0.36f}, 0.08f));
}

// A feather drifting up, with a small arrow above it: lighter, not heavier.
float Gravity(V p) {
  // The vane: the overlap of two discs (a long leaf), tilted, with notches cut from its edges.
  const float k = 1.2f;  // the feather's size
  // Dividing the point by k enlarges the feather, so the distance is multiplied by k again once it
  // is complete.
  V q = Sdf::Rotate(p - V{-0.1f, -0.1f}, -35.0f) * (1 / k);
  float vane = std::max(Sdf::Circle(q, {0.4f, 0}, 0.72f), Sdf::Circle(q, {-0.4f, 0}, 0.72f));
  for (float y : {-0.22f, 0.12f}) vane = Cut(vane, Sdf::Segment(q, {0.2f, y}, {0.4f, y + 0.12f}, 0.04f));
  vane = Cut(vane, Sdf::Segment(q, {-0.2f, -0.05f}, {-0.4f, 0.07f}, 0.04f));
  // The quill down its middle, gapped from the vane so it reads, reaching past the vane's tip.
  float quill = Sdf::Segment(q, {0, -0.8f}, {0, 0.5f}, 0.045f);
  // The cut is 0.06 wide on each side of the line and the quill 0.045, which leaves a 0.015 gap
  // between quill and vane.
  float feather = Union(Cut(vane, Sdf::Segment(q, {0, -0.6f}, {0, 0.5f}, 0.06f)), quill) * k;
  float shaft = Sdf::Segment(p, {0.62f, 0.36f}, {0.62f, 0.7f}, 0.08f);
  const V head[] = {{0.38f, 0.64f}, {0.86f, 0.64f}, {0.62f, 0.95f}};
  float arrow = Union(shaft, Sdf::Polygon(p, head, 3) - 0.02f);
  return Union(feather, arrow);
}

// Two chevrons pointing up: a score boost.
float Score(V p) {
  auto chevron = [&](float y) {
    return Union(Sdf::Segment(p, {-0.55f, y - 0.3f}, {0, y + 0.2f}, 0.12f),
                 Sdf::Segment(p, {0.55f, y - 0.3f}, {0, y + 0.2f}, 0.12f));
  };
  return Union(chevron(0.35f), chevron(-0.3f));
}

float Stamina(V p) {
  // Corners go round the outline in order, and the count passed to Polygon must match them.
  const V bolt[] = {{0.22f, 0.92f}, {-0.5f, -0.08f}, {-0.04f, -0.08f}, {-0.22f, -0.92f}, {0.5f, 0.12f}, {0.04f, 0.12f}};
  return Sdf::Polygon(p, bolt, 6) - 0.03f;
}

float Star(V p) {
  V pts[10];
  for (int i = 0; i < 10; ++i) {
    float a = kPi / 2 + i * kPi / 5;
    // Even corners are the star's points and odd ones the notches between. The first angle is
    // straight up, so the top point lies at 0.92 - 0.06 = 0.86 before the rounding.
    float r = i % 2 == 0 ? 0.92f : 0.4f;
    pts[i] = {r * std::cos(a), r * std::sin(a) - 0.06f};
  }
  return Sdf::Polygon(p, pts, 10) - 0.02f;
}

// A head and shoulders: who a row's picture would show, before there is one.
float Person(V p) {
  float head = Sdf::Circle(p, {0, 0.34f}, 0.3f);
  // The disc is cut flat at y = -0.86. Its top is at -0.14 and the head ends at 0.04, so the two
  // stay apart.
  float shoulders = std::max(Sdf::Circle(p, {0, -0.78f}, 0.64f), -0.86f - p.y);
  return Union(head, shoulders);
}

struct IconDef {
  const char* name;
  float (*shape)(V);
};
constexpr IconDef kIcons[] = {
    {"icon_settings", Gear},   {"icon_trophy", Trophy}, {"icon_palette", Palette}, {"icon_play", Play},
    {"icon_heart", Heart},     {"icon_close", Close},   {"icon_lock", Lock},       {"icon_coin", Coin},
    {"icon_gravity", Gravity}, {"icon_score", Score},   {"icon_stamina", Stamina}, {"icon_star", Star},
    {"icon_person", Person},
};
}  // namespace

// Names must match exactly. The content library relies on the nullptr for other names to fall back
// to its plain square.
SpriteRef MakeIconSpriteNamed(const std::string& name) {
  for (const IconDef& icon : kIcons)
    if (name == icon.name) return MakeShapeSprite(icon.name, kIconPixels, kIconPixels, icon.shape);
  return nullptr;
}
