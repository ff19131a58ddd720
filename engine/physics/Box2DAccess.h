#pragma once
// The Box2D objects behind a body or a collider, for the engine and its tests. Everything above
// the engine sees physics only through platform/Physics2D.h, in world units.
#include "platform/Physics2D.h"

class Box2DAccess {
 public:
  static b2Body* Body(const Rigidbody2D& r) { return r._body; }
  /// Null while the collider is detached or disabled.
  static b2Fixture* Fixture(const Collider2D& c) { return c._fixture; }
};
