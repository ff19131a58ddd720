#pragma once
// Box2D callbacks of the physics world. Both run inside b2World::Step and touch nothing of Box2D.
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <vector>

class Collider2D;

/// The collider a fixture belongs to (set by Collider2D::MakeFixture).
inline Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

/// Which of the 32 layers touch which: Box2D's own filter bits are 16 wide, so layers are
/// filtered here instead. Symmetric; every pair collides by default.
class LayerContactFilter : public b2ContactFilter {
 public:
  LayerContactFilter() { _rows.fill(~0u); }
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  void Set(int a, int b, bool collide);
  bool Get(int a, int b) const;
  std::uint32_t Row(int layer) const { return _rows[layer]; }

 private:
  std::array<std::uint32_t, 32> _rows{};
};

/// A trigger overlap that began during a step, in begin order.
struct TriggerPair {
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
};

/// Buffers the beginnings of contacts where a fixture is a sensor, for dispatch after the step.
class TriggerListener : public b2ContactListener {
 public:
  TriggerListener() { pending.reserve(256); }
  void BeginContact(b2Contact* contact) override;
  std::vector<TriggerPair> pending;
};
