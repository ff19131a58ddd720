#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <mutex>

#include "engine/physics/BodySync.h"
#include "engine/physics/ContactCallbacks.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

/// Every running component of self's object hears of the other collider. Indexes, not
/// iterators: a handler may add or remove components.
void Deliver(Collider2D& self, Collider2D& other) {
  GameObject& obj = self.gameObject();
  if (!obj.activeInHierarchy()) return;
  auto& comps = obj.components();
  for (std::size_t i = 0; i < comps.size() && obj.activeInHierarchy(); ++i) {
    Component* c = comps[i].get();
    if (c->isActiveAndEnabled()) c->OnTriggerEntered(other);
  }
}
}  // namespace

struct PhysicsWorld::Impl {
  b2World world{b2Vec2(0.0f, -9.81f)};
  LayerContactFilter filter;
  TriggerListener listener;
  std::vector<Rigidbody2D*> bodies;
  std::vector<Collider2D*> colliders;
  bool refilterAll = false;
  bool layerChanged = false;
  /// A body without fixtures, never enabled: moving it only has the world look for new contacts
  /// at the start of its next step.
  b2Body* noter = nullptr;

  Impl() {
    world.SetContactFilter(&filter);
    world.SetContactListener(&listener);
    b2BodyDef def;
    def.type = b2_staticBody;
    def.enabled = false;
    noter = world.CreateBody(&def);
    bodies.reserve(256);
    colliders.reserve(512);
  }
};

namespace {
// Box2D fills its table of contact makers lazily, on the first contact any world creates, through
// an unguarded static. With worlds on several threads that first fill would race, so the first
// world in the process makes one contact in a throw-away world, once, before any of them steps.
void FillContactTableOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    b2World scratch{b2Vec2(0.0f, 0.0f)};
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2BodyDef moving;
    moving.type = b2_dynamicBody;
    scratch.CreateBody(&moving)->CreateFixture(&circle, 1.0f);
    scratch.CreateBody(&moving)->CreateFixture(&circle, 1.0f);
    scratch.Step(0.02f, 1, 1);
  });
}
}  // namespace

PhysicsWorld::PhysicsWorld() : _impl((FillContactTableOnce(), std::make_unique<Impl>())) {}
PhysicsWorld::~PhysicsWorld() = default;

b2World& PhysicsWorld::world() { return _impl->world; }

Vector2 PhysicsWorld::gravity() const {
  b2Vec2 g = _impl->world.GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::SetGravity(Vector2 g) {
  _impl->world.SetGravity({g.x, g.y});
  // Resting bodies would otherwise ignore the new gravity until something touched them.
  for (b2Body* b = _impl->world.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (_impl->filter.Get(a, b) == collide) return;
  _impl->filter.Set(a, b, collide);
  _impl->refilterAll = true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const { return _impl->filter.Get(a, b); }

unsigned short PhysicsWorld::MaskFor(int layer) const {
  if (layer < 0 || layer >= 32) return 0;
  return static_cast<unsigned short>(_impl->filter.Row(layer) & 0xFFFFu);
}

void PhysicsWorld::Register(Collider2D& c) {
  if (std::find(_impl->colliders.begin(), _impl->colliders.end(), &c) == _impl->colliders.end())
    _impl->colliders.push_back(&c);
}

void PhysicsWorld::Unregister(Collider2D& c) {
  std::erase(_impl->colliders, &c);
  // A handler may remove a collider that later buffered pairs still name.
  for (TriggerPair& p : _impl->listener.pending) {
    if (p.a == &c) p.a = nullptr;
    if (p.b == &c) p.b = nullptr;
  }
}

void PhysicsWorld::Register(Rigidbody2D& b) {
  if (std::find(_impl->bodies.begin(), _impl->bodies.end(), &b) == _impl->bodies.end()) _impl->bodies.push_back(&b);
}

void PhysicsWorld::Unregister(Rigidbody2D& b) { std::erase(_impl->bodies, &b); }

bool PhysicsWorld::AnyAsleep() const {
  // Every body that is not static belongs to a Rigidbody2D (a collider's own body is static).
  for (const Rigidbody2D* rb : _impl->bodies) {
    const b2Body* b = rb->_body;
    if (b && b->GetType() != b2_staticBody && b->IsEnabled() && !b->IsAwake()) return true;
  }
  return false;
}

void PhysicsWorld::WakeOverlapping(b2Body& body) { ::WakeOverlapping(_impl->world, body, AnyAsleep()); }

void PhysicsWorld::NoteLayerChanged() { _impl->layerChanged = true; }

void PhysicsWorld::NoteNewContacts() { _impl->noter->SetTransform(b2Vec2_zero, 0.0f); }

void PhysicsWorld::Step(float dt) {
  Impl& m = *_impl;
  // Bodies go where the game put their objects.
  for (Rigidbody2D* rb : m.bodies)
    if (rb->_body && PullTransform(*rb->_body, rb->transform(), rb->_sync)) WakeOverlapping(*rb->_body);
  bool refilterAll = m.refilterAll;
  m.refilterAll = false;
  const bool layersRead = refilterAll || m.layerChanged;
  m.layerChanged = false;
  for (Collider2D* c : m.colliders) {
    // Most colliders stand still: a transform whose parents and itself are unchanged since the
    // last comparison has the pose and scale the body and the shape were made to agree with.
    const std::uint64_t pose = c->transform().poseMark();
    if (pose == c->_comparedPose && !layersRead) continue;
    const int layer = c->gameObject().layer();
    const bool shaped = c->_fixture || c->_away;
    if (pose == c->_comparedPose && !refilterAll && (!shaped || layer == c->_builtLayer)) continue;
    c->_comparedPose = pose;
    if (c->_ownBody) {
      if (PullTransform(*c->_ownBody, c->transform(), c->_ownSync)) {
        c->_ownBodyMoved = true;
        WakeOverlapping(*c->_ownBody);
      }
    } else if (c->_away && PullAway(c->transform(), c->_ownSync)) {
      c->NoteMovedWhileAway();
    }
    if (!shaped) continue;
    Vector3 scale = c->transform().lossyScale();
    if (scale.x != c->_builtScale.x || scale.y != c->_builtScale.y) c->Rebuild();
    if (refilterAll || layer != c->_builtLayer) {
      c->_builtLayer = layer;
      if (c->_away) {
        c->NoteMovedWhileAway();  // a disabled fixture has no proxy to refilter
        continue;
      }
      c->_fixture->Refilter();
      // Refilter alone finds the new pairs only at the end of the step; re-setting the pose makes
      // this step look for them first.
      b2Body* body = c->_fixture->GetBody();
      body->SetTransform(body->GetPosition(), body->GetAngle());
      if (body == c->_ownBody) c->_ownBodyMoved = true;
    }
  }

  // The pose each body starts the step from, for drawings between steps.
  for (Rigidbody2D* rb : m.bodies) rb->_previousPose = rb->transform().position().XY();

  m.world.Step(dt, kVelocityIterations, kPositionIterations);

  // Moving bodies write their pose back.
  for (Rigidbody2D* rb : m.bodies) {
    b2Body* b = rb->_body;
    if (b && b->GetType() != b2_staticBody && b->IsAwake() && b->IsEnabled())
      PushTransform(*b, rb->transform(), rb->_sync);
    rb->_stepPose = rb->transform().position().XY();
  }
}

void PhysicsWorld::DispatchTriggers() {
  auto& pending = _impl->listener.pending;
  // A collider removed or disabled by an earlier handler has no fixture (or a null entry).
  auto deliver = [](Collider2D* self, Collider2D* other) {
    if (self && other && self->_fixture) Deliver(*self, *other);
  };
  // No step runs while handlers do, so the buffer only shrinks (entries go null) meanwhile.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    deliver(pending[i].a, pending[i].b);
    deliver(pending[i].b, pending[i].a);
  }
  pending.clear();
}
