#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/Physics2D.h"

namespace {
/// Smallest radius handed to Box2D (world units).
constexpr float kMinRadius = b2_linearSlop;

void SetCircle(b2CircleShape& shape, float radius, Vector2 offset, Vector2 scale) {
  shape.m_radius = std::max(kMinRadius, std::abs(radius) * std::max(std::abs(scale.x), std::abs(scale.y)));
  shape.m_p.Set(offset.x * scale.x, offset.y * scale.y);
}
}  // namespace

void CircleCollider2D::SetRadius(float r) {
  _radius = r;
  if (_fixture || _away) Rebuild();
}

void CircleCollider2D::CreateFixture(b2Body& body, Vector2 worldScale) {
  b2CircleShape shape;
  SetCircle(shape, _radius, offset(), worldScale);
  _fixture = MakeFixture(body, shape);
}

void CircleCollider2D::ReshapeFixture(Vector2 worldScale) {
  SetCircle(static_cast<b2CircleShape&>(*_fixture->GetShape()), _radius, offset(), worldScale);
}

void CircleCollider2D::DescribeShape(Vector2 worldScale, ColliderShape2D& out) const {
  b2CircleShape shape;
  SetCircle(shape, _radius, offset(), worldScale);
  Describe(shape, out);
}
