#include <box2d/box2d.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/physics/BodySync.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {
b2BodyType ToBox2D(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    case RigidbodyType2D::Dynamic: break;
  }
  return b2_dynamicBody;
}
}  // namespace

Vector2 Rigidbody2DLive::Velocity() const {
  if (!_body) return _pendingVelocity;
  b2Vec2 v = _body->GetLinearVelocity();
  return {v.x, v.y};
}

Rigidbody2D::~Rigidbody2D() {
  // Normally gone in OnDetaching; the world may only still hold it if detaching never ran.
  if (_body && _world) {
    _world->Unregister(*this);
    _world->world().DestroyBody(_body);
  }
}

void Rigidbody2D::OnAttached() {
  ++gameObject()._bodies;
  _world = &engine().physics();
  _detached = false;
  b2BodyDef def;
  def.type = ToBox2D(_type);
  FillBodyPose(def, transform());
  def.linearVelocity.Set(_pendingVelocity.x, _pendingVelocity.y);
  def.linearDamping = _linearDamping;
  def.gravityScale = _gravityScale;
  def.fixedRotation = _freezeRotation;
  def.enabled = gameObject().activeInHierarchy();
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  _body = _world->world().CreateBody(&def);
  RecordSync(*_body, transform(), _sync);
  _previousPose = _stepPose = transform().position().XY();
  _world->Register(*this);
  AttachColliders();
}

void Rigidbody2D::AttachColliders() {
  // Colliders attached earlier sit on their own static bodies: move them onto this one (or back
  // to their own ones once this body is gone).
  std::vector<Collider2D*> colliders;
  gameObject().GetComponents(colliders);
  for (Collider2D* c : colliders) {
    if (!c->_attached) continue;
    c->DetachFixture();
    c->AttachFixture();
  }
  ApplyMass();
}

void Rigidbody2D::OnDetaching() {
  --gameObject()._bodies;
  if (!_body) return;
  _pendingVelocity = velocity();
  _detached = true;
  // The fixtures go with the body.
  std::vector<Collider2D*> colliders;
  gameObject().GetComponents(colliders);
  for (Collider2D* c : colliders)
    if (c->_fixture && c->_fixture->GetBody() == _body) c->_fixture = nullptr;
  _world->Unregister(*this);
  _world->world().DestroyBody(_body);
  _body = nullptr;
  for (Collider2D* c : colliders)
    if (c->_attached) c->AttachFixture();
  _world = nullptr;
}

void Rigidbody2D::OnActiveInHierarchyChanged(bool active) {
  if (_body) _body->SetEnabled(active);
}

void Rigidbody2D::ApplyMass() {
  if (!_body || _body->GetType() != b2_dynamicBody) return;
  _body->ResetMassData();
  b2MassData data;
  _body->GetMassData(&data);
  // Keep the shapes' distribution (centre, inertia) but not their mass.
  if (data.mass > 0) {
    data.I *= _mass / data.mass;
  } else {
    data.center.SetZero();
    data.I = 0;
  }
  data.mass = _mass;
  _body->SetMassData(&data);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  _type = type;
  if (!_body) return;
  _body->SetType(ToBox2D(type));
  ApplyMass();
}

Vector2 Rigidbody2D::velocity() const { return Velocity(); }

void Rigidbody2D::SetVelocity(Vector2 v) {
  _pendingVelocity = v;
  if (_body) _body->SetLinearVelocity({v.x, v.y});
}

void Rigidbody2D::SetMass(float kg) {
  if (!(kg > 0)) return;
  _mass = kg;
  ApplyMass();
}

void Rigidbody2D::SetLinearDamping(float d) {
  _linearDamping = d;
  if (_body) _body->SetLinearDamping(d);
}

void Rigidbody2D::SetGravityScale(float s) {
  _gravityScale = s;
  if (_body) {
    _body->SetGravityScale(s);
    if (_body->GetType() == b2_dynamicBody) _body->SetAwake(true);
  }
}

void Rigidbody2D::SetFreezeRotation(bool f) {
  _freezeRotation = f;
  if (!_body) return;
  _body->SetFixedRotation(f);
  ApplyMass();
}

void Rigidbody2D::AddForce(Vector2 force) {
  // Box2D ignores forces on kinematic and static bodies and clears them after every step.
  if (_body) _body->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::Sleep() {
  if (_body) _body->SetAwake(false);
}

void Rigidbody2D::WakeUp() {
  if (_body) _body->SetAwake(true);
}

bool Rigidbody2D::IsSleeping() const { return _body && !_body->IsAwake(); }

Vector2 Rigidbody2D::interpolatedPosition() const {
  Vector2 now = transform().position().XY();
  if (now != _stepPose) return now;
  float alpha = isAttached() ? engine().interpolationAlpha() : 1.0f;
  return _previousPose + (_stepPose - _previousPose) * alpha;
}
