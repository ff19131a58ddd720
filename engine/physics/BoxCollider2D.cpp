#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/Physics2D.h"

namespace {
/// Box2D cannot build a polygon thinner than this (world units).
constexpr float kMinHalfExtent = b2_linearSlop;

void SetBox(b2PolygonShape& shape, Vector2 size, Vector2 offset, Vector2 scale) {
  float hx = std::max(kMinHalfExtent, 0.5f * std::abs(size.x * scale.x));
  float hy = std::max(kMinHalfExtent, 0.5f * std::abs(size.y * scale.y));
  shape.SetAsBox(hx, hy, {offset.x * scale.x, offset.y * scale.y}, 0.0f);
}
}  // namespace

void BoxCollider2D::SetSize(Vector2 s) {
  _size = s;
  if (_fixture || _away) Rebuild();
}

void BoxCollider2D::CreateFixture(b2Body& body, Vector2 worldScale) {
  b2PolygonShape shape;
  SetBox(shape, _size, offset(), worldScale);
  _fixture = MakeFixture(body, shape);
}

void BoxCollider2D::ReshapeFixture(Vector2 worldScale) {
  SetBox(static_cast<b2PolygonShape&>(*_fixture->GetShape()), _size, offset(), worldScale);
}

void BoxCollider2D::DescribeShape(Vector2 worldScale, ColliderShape2D& out) const {
  b2PolygonShape shape;
  SetBox(shape, _size, offset(), worldScale);
  Describe(shape, out);
}
