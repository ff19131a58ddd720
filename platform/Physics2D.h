#pragma once
// 2D physics on Box2D. World units are metres; gravity defaults to (0, -9.81).
// Bodies and colliders follow their object's transform: before each step the engine moves
// static and kinematic bodies (and any body whose transform was set by the game) to where their
// objects are; after the step dynamic bodies write their pose back.
#include <array>

#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

class b2Body;
class b2Fixture;
class b2Shape;
class Box2DAccess;
class PhysicsWorld;

/// Where a body and its object's transform last agreed, so that the engine tells a move made by
/// the game (transform changed) from one made by the simulation (body changed).
struct BodySync2D {
  Vector2 position{};      ///< transform world position, world units
  float rotation = 0;      ///< transform world rotation, degrees
  Vector2 bodyPosition{};  ///< body origin, world units
  float bodyAngle = 0;     ///< body angle, radians
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// A collider's built shape in world units, in its object's frame (offset, size and world scale
/// applied; the object's position and rotation not).
struct ColliderShape2D {
  static constexpr int MaxVertices = 8;
  bool circle = false;
  /// Circle: centre and radius. Polygon: the skin radius around the vertices.
  Vector2 centre{};
  float radius = 0;
  /// Polygon: counter-clockwise vertices and their edges' outward normals.
  int count = 0;
  std::array<Vector2, MaxVertices> vertices{};
  std::array<Vector2, MaxVertices> normals{};
};

class Physics2D {
 public:
  static Vector2 gravity();
  static void SetGravity(Vector2 g);
  /// Whether colliders on layers a and b touch. All pairs collide by default.
  static void SetLayerCollision(int a, int b, bool collide);
  static bool GetLayerCollision(int a, int b);
};

/// A Rigidbody2D's life in the physics world, kept apart so that the body's copy constructor is
/// the compiler's: a copy has no Box2D body, world or poses of its own until it is attached, and
/// takes the original's motion (read from the original's body, which the copy never shares).
struct Rigidbody2DLive {
  Rigidbody2DLive() = default;
  Rigidbody2DLive(const Rigidbody2DLive& o) : _pendingVelocity(o.Velocity()) {}
  Rigidbody2DLive& operator=(const Rigidbody2DLive&) = delete;
  /// The body's velocity, or the one it is to start with while there is no body.
  Vector2 Velocity() const;

  Vector2 _previousPose{};  ///< transform position when the last step began
  Vector2 _stepPose{};      ///< transform position when the last step ended
  b2Body* _body = nullptr;
  PhysicsWorld* _world = nullptr;
  BodySync2D _sync{};
  bool _detached = false;  ///< removed: colliders fall back to their own static bodies
  Vector2 _pendingVelocity{};
};

/// A body on the collider(s) of the same object.
class Rigidbody2D : public ComponentOf<Rigidbody2D>, private Rigidbody2DLive {
 public:
  /// Configured fields (see platform/Fields.h), set through the setters that reach the body.
  static constexpr auto Fields() {
    return FieldTable<Rigidbody2D>(
        FieldOf("mass", &Rigidbody2D::_mass).Set<&Rigidbody2D::SetMass>(),
        FieldOf("linearDamping", &Rigidbody2D::_linearDamping).Set<&Rigidbody2D::SetLinearDamping>(),
        FieldOf("gravityScale", &Rigidbody2D::_gravityScale).Set<&Rigidbody2D::SetGravityScale>(),
        FieldOf("freezeRotation", &Rigidbody2D::_freezeRotation).Set<&Rigidbody2D::SetFreezeRotation>());
  }
  Rigidbody2D() = default;
  Rigidbody2D(const Rigidbody2D&) = default;
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return _type; }
  void SetBodyType(RigidbodyType2D type);
  /// World units per second.
  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  /// Kilograms; set explicitly, colliders' density does not change it. Non-positive values are
  /// ignored.
  float mass() const { return _mass; }
  void SetMass(float kg);
  /// Linear damping. Units are 1/time.
  float linearDamping() const { return _linearDamping; }
  void SetLinearDamping(float d);
  float gravityScale() const { return _gravityScale; }
  void SetGravityScale(float s);
  bool freezeRotation() const { return _freezeRotation; }
  void SetFreezeRotation(bool f);
  /// Continuous force in newtons at the centre of mass, acting over the next step only.
  void AddForce(Vector2 force);
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  /// Where drawings of this body go in the current frame: between its poses after the last two
  /// physics steps, by how far the frame has run into the next step (the engine's
  /// `interpolationAlpha`). A pose the game set after the last step is drawn as it is. Game logic
  /// reads the transform, never this.
  Vector2 interpolatedPosition() const;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
  void OnActiveInHierarchyChanged(bool active) override;

 private:
  friend class Box2DAccess;
  friend class PhysicsWorld;
  friend class Collider2D;
  /// Box2D recomputes mass from the fixtures on every shape or type change; this restores ours.
  void ApplyMass();
  void AttachColliders();

  RigidbodyType2D _type = RigidbodyType2D::Dynamic;
  float _mass = 1;
  float _linearDamping = 0;
  float _gravityScale = 1;
  bool _freezeRotation = true;
};

/// Base of the shapes. A collider without a Rigidbody2D on its object gets a static body that
/// follows the object's transform. Triggers (sensors) report overlaps and push nothing.
class Collider2D : public Component {
 public:
  /// Configured fields (see platform/Fields.h), set through the setters that reach the fixture.
  static constexpr auto Fields() {
    return FieldTable<Collider2D>(FieldOf("trigger", &Collider2D::_isTrigger).Set<&Collider2D::SetTrigger>(),
                                  FieldOf("bounciness", &Collider2D::_bounciness).Set<&Collider2D::SetBounciness>(),
                                  FieldOf("friction", &Collider2D::_friction).Set<&Collider2D::SetFriction>(),
                                  FieldOf("offset", &Collider2D::_offset).Set<&Collider2D::SetOffset>());
  }
  Collider2D() = default;
  Collider2D(const Collider2D&) = default;
  ~Collider2D() override;

  bool isTrigger() const { return _isTrigger; }
  void SetTrigger(bool trigger);
  /// Bounciness, 0 to 1.
  float bounciness() const { return _bounciness; }
  void SetBounciness(float b);
  float friction() const { return _friction; }
  void SetFriction(float f);
  Vector2 offset() const { return _offset; }
  void SetOffset(Vector2 o);

  /// The body this collider is part of (its own static one, or the object's Rigidbody2D).
  Rigidbody2D* attachedRigidbody() const;
  /// Rebuilds the fixture from the current transform scale; called by the engine when it changes.
  void Rebuild();
  /// The shape as built; false while the collider is detached or disabled (no shape).
  bool BuiltShape(ColliderShape2D& out) const;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
  void OnActiveInHierarchyChanged(bool active) override;
  void OnEnabledChanged(bool enabled) override;
  /// Creates _fixture on body (through MakeFixture) for the given world scale.
  virtual void CreateFixture(b2Body& body, Vector2 worldScale) = 0;
  /// Updates the shape of the existing _fixture in place for a new scale, size or offset; keeps
  /// its contacts, so a pulsing trigger does not report the same overlap again.
  virtual void ReshapeFixture(Vector2 worldScale) = 0;
  /// The shape CreateFixture would build for the given world scale (a put-away collider's).
  virtual void DescribeShape(Vector2 worldScale, ColliderShape2D& out) const = 0;
  /// `shape` in world units (BuiltShape's form); false for a kind of shape it does not know.
  static bool Describe(const b2Shape& shape, ColliderShape2D& out);
  /// A fixture of this collider's material, trigger flag and user data.
  b2Fixture* MakeFixture(b2Body& body, const b2Shape& shape);

  friend class Box2DAccess;
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  /// Puts the fixture on the object's body, or on a new own static body (no-op while detached,
  /// disabled, or while the object's Rigidbody2D is still to be attached).
  void AttachFixture();
  void DetachFixture();
  /// While the object is inactive its own static body is put away: Box2D walks every body of
  /// the world in every step, enabled or not, and most colliders are on pooled, inactive
  /// objects. The collider keeps what a disabled body would (its pose, its built scale and
  /// layer), follows its transform as such a body would, and makes the body again, with the same
  /// fixture and broad-phase entry, when the object comes back.
  void PutAwayBody();
  void BringBackBody();
  /// What a call on the put-away body would have left behind in the world: new contacts looked
  /// for at the start of the next step.
  void NoteMovedWhileAway();
  void ResetContactMaterial();
  /// The object's Rigidbody2D when body is its body.
  Rigidbody2D* attachedRigidbodyOf(const b2Body* body) const;

  // A copy has none of the original's fixture, body or world: it makes its own when attached.
  /// The transform's pose mark when the physics step last compared the body and the shape with
  /// it (none yet: the largest mark). First, near the object's pointer: every step reads it.
  NotCopied<std::uint64_t, ~std::uint64_t{0}> _comparedPose;
  NotCopied<b2Fixture*> _fixture;
  NotCopied<b2Body*> _ownBody;  ///< static body when the object has no Rigidbody2D
  NotCopied<PhysicsWorld*> _world;
  NotCopied<BodySync2D> _ownSync;
  NotCopied<bool> _attached;
  /// The own body is put away (PutAwayBody): no _ownBody, no _fixture.
  NotCopied<bool> _away;
  /// The own body has been moved since it was made (Box2D keeps its centre as the moved
  /// transform computes it from then on).
  NotCopied<bool> _ownBodyMoved;
  NotCopied<int, -1> _builtLayer;
  NotCopied<Vector3> _builtScale;
  bool _isTrigger = false;
  float _bounciness = 0;
  float _friction = 0.2f;
  Vector2 _offset{};
};

/// A box of `size` (default the unit box) scaled by the object's world scale.
class BoxCollider2D : public ComponentOf<BoxCollider2D, Collider2D> {
 public:
  BoxCollider2D() = default;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<BoxCollider2D>(FieldOf("size", &BoxCollider2D::_size).Set<&BoxCollider2D::SetSize>());
  }
  BoxCollider2D(const BoxCollider2D&) = default;
  Vector2 size() const { return _size; }
  void SetSize(Vector2 s);

 protected:
  void CreateFixture(b2Body& body, Vector2 worldScale) override;
  void ReshapeFixture(Vector2 worldScale) override;
  void DescribeShape(Vector2 worldScale, ColliderShape2D& out) const override;

 private:
  Vector2 _size{1, 1};
};

/// A circle of `radius` (default 0.5, the unit disc) scaled by the larger world scale axis.
class CircleCollider2D : public ComponentOf<CircleCollider2D, Collider2D> {
 public:
  /// Configured fields (see platform/Fields.h); the light's section names its radius so.
  static constexpr auto Fields() {
    return FieldTable<CircleCollider2D>(
        FieldOf("colliderRadius", &CircleCollider2D::_radius).Set<&CircleCollider2D::SetRadius>());
  }
  CircleCollider2D() = default;
  CircleCollider2D(const CircleCollider2D&) = default;
  float radius() const { return _radius; }
  void SetRadius(float r);

 protected:
  void CreateFixture(b2Body& body, Vector2 worldScale) override;
  void ReshapeFixture(Vector2 worldScale) override;
  void DescribeShape(Vector2 worldScale, ColliderShape2D& out) const override;

 private:
  float _radius = 0.5f;
};
