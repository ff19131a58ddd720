#pragma once
#include <memory>
#include <vector>

#include "core/Vector.h"

class b2Body;
class b2World;
class Collider2D;
class Rigidbody2D;

/// The Box2D world behind platform/Physics2D.h, owned by the engine.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// One fixed step of dt seconds: bodies follow their transforms, the world steps, dynamic
  /// bodies write their pose back, and contacts that began are buffered.
  void Step(float dt);
  /// OnTriggerEntered for the trigger contacts buffered by the last Step.
  void DispatchTriggers();

  b2World& world();
  Vector2 gravity() const;
  void SetGravity(Vector2 g);
  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;
  /// Box2D filter mask for a layer.
  unsigned short MaskFor(int layer) const;

  void Register(Collider2D& c);
  void Unregister(Collider2D& c);
  void Register(Rigidbody2D& b);
  void Unregister(Rigidbody2D& b);
  /// Whether an enabled body that can move sleeps: only such a body can be woken by another
  /// one moved onto it (static bodies never wake, disabled ones are in no query).
  bool AnyAsleep() const;
  /// WakeOverlapping, skipped when nobody sleeps.
  void WakeOverlapping(b2Body& body);
  /// Has the next step look for new contacts first, as moving or adding a fixture does (the
  /// colliders whose bodies are put away).
  void NoteNewContacts();
  /// An object's layer changed: the next step compares every collider's layer with the one its
  /// filter was made for (otherwise none can differ, and the objects' layers are not read).
  void NoteLayerChanged();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};
