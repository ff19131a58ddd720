#include <box2d/box2d.h>

#include <algorithm>

#include "engine/Engine.h"
#include "engine/physics/BodySync.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

Collider2D::~Collider2D() {
  // Normally gone in OnDetaching. Only an own body is certain to be alive here.
  if (_world && _attached) {
    _world->Unregister(*this);
    if (_ownBody) _world->world().DestroyBody(_ownBody);
  }
}

void Collider2D::OnAttached() {
  _world = &engine().physics();
  _attached = true;
  _world->Register(*this);
  AttachFixture();
}

void Collider2D::OnDetaching() {
  if (!_attached) return;
  DetachFixture();
  _world->Unregister(*this);
  _attached = false;
  _world = nullptr;
}

void Collider2D::OnActiveInHierarchyChanged(bool active) {
  // A fixture on a Rigidbody2D goes with that body, which hears of the change itself.
  if (!active && _ownBody) PutAwayBody();
  if (active && _away) BringBackBody();
}

void Collider2D::PutAwayBody() {
  // Destroying the body does to the broad phase and the contacts what disabling it does (its
  // proxy and contacts go); _ownSync keeps its pose.
  _world->world().DestroyBody(_ownBody);
  _ownBody = nullptr;
  _fixture = nullptr;
  _away = true;
}

void Collider2D::BringBackBody() {
  // The body as enabling the disabled one would leave it: the pose it was last moved to, the
  // shape of the last built scale, its proxy made from them. Enabling wakes nobody.
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position.Set(_ownSync.bodyPosition.x, _ownSync.bodyPosition.y);
  def.angle = _ownSync.bodyAngle;
  _ownBody = _world->world().CreateBody(&def);
  _away = false;
  CreateFixture(*_ownBody, _builtScale.XY());
  // A moved body's centre comes from its transform; re-setting the same pose changes nothing else
  // (the proxy just made holds the shape).
  if (_ownBodyMoved) _ownBody->SetTransform(_ownBody->GetPosition(), _ownBody->GetAngle());
}

void Collider2D::NoteMovedWhileAway() {
  _ownBodyMoved = true;
  _world->NoteNewContacts();
}

void Collider2D::OnEnabledChanged(bool enabled) {
  if (!_attached) return;
  if (enabled)
    AttachFixture();
  else
    DetachFixture();
}

void Collider2D::AttachFixture() {
  if (!_attached || !enabled() || _fixture || _away) return;
  Rigidbody2D* rb = GetComponent<Rigidbody2D>();
  b2Body* target = nullptr;
  if (rb && rb->_body) {
    target = rb->_body;
  } else if (rb && !rb->_detached) {
    return;  // a copied body that is not attached yet takes this collider when it is
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    FillBodyPose(def, transform());
    _ownBodyMoved = false;
    if (!gameObject().activeInHierarchy()) {
      // Made put away: what a disabled body and its fixture would hold, and the world's note of
      // a new fixture.
      _ownSync.position = transform().position().XY();
      _ownSync.rotation = transform().rotation();
      _ownSync.bodyPosition = {def.position.x, def.position.y};
      _ownSync.bodyAngle = def.angle;
      _builtScale = transform().lossyScale();
      _builtLayer = gameObject().layer();
      _away = true;
      _world->NoteNewContacts();
      return;
    }
    _ownBody = _world->world().CreateBody(&def);
    RecordSync(*_ownBody, transform(), _ownSync);
    target = _ownBody;
  }
  _builtScale = transform().lossyScale();
  _builtLayer = gameObject().layer();
  CreateFixture(*target, _builtScale.XY());
  _world->WakeOverlapping(*target);
  if (rb && target == rb->_body) rb->ApplyMass();
}

void Collider2D::DetachFixture() {
  if (_away) {
    _away = false;  // destroying a disabled body touches nothing else
    return;
  }
  if (_ownBody) {
    _world->world().DestroyBody(_ownBody);  // takes the fixture along
    _ownBody = nullptr;
    _fixture = nullptr;
    return;
  }
  if (!_fixture) return;
  b2Body* body = _fixture->GetBody();
  body->DestroyFixture(_fixture);
  _fixture = nullptr;
  if (Rigidbody2D* rb = attachedRigidbodyOf(body)) rb->ApplyMass();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (!_fixture || _ownBody) return nullptr;
  return attachedRigidbodyOf(_fixture->GetBody());
}

bool Collider2D::BuiltShape(ColliderShape2D& out) const {
  if (_away) {
    DescribeShape(_builtScale.XY(), out);
    return true;
  }
  return _fixture && Describe(*_fixture->GetShape(), out);
}

bool Collider2D::Describe(const b2Shape& s, ColliderShape2D& out) {
  const b2Shape* shape = &s;
  if (shape->GetType() == b2Shape::e_circle) {
    auto* circle = static_cast<const b2CircleShape*>(shape);
    out.circle = true;
    out.centre = {circle->m_p.x, circle->m_p.y};
    out.radius = circle->m_radius;
    out.count = 0;
    return true;
  }
  if (shape->GetType() != b2Shape::e_polygon) return false;
  auto* poly = static_cast<const b2PolygonShape*>(shape);
  out.circle = false;
  out.centre = {poly->m_centroid.x, poly->m_centroid.y};
  out.radius = poly->m_radius;
  out.count = std::min(poly->m_count, ColliderShape2D::MaxVertices);
  for (int i = 0; i < out.count; ++i) {
    out.vertices[static_cast<std::size_t>(i)] = {poly->m_vertices[i].x, poly->m_vertices[i].y};
    out.normals[static_cast<std::size_t>(i)] = {poly->m_normals[i].x, poly->m_normals[i].y};
  }
  return true;
}

Rigidbody2D* Collider2D::attachedRigidbodyOf(const b2Body* body) const {
  Rigidbody2D* rb = GetComponent<Rigidbody2D>();
  return rb && rb->_body == body ? rb : nullptr;
}

b2Fixture* Collider2D::MakeFixture(b2Body& body, const b2Shape& shape) {
  b2FixtureDef def;
  def.shape = &shape;
  def.density = 1;  // only the distribution matters: Rigidbody2D sets the mass
  def.friction = _friction;
  def.restitution = _bounciness;
  def.isSensor = _isTrigger;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  return body.CreateFixture(&def);
}

void Collider2D::Rebuild() {
  if (_away) {
    // The shape is made from the built scale when the body comes back.
    _builtScale = transform().lossyScale();
    NoteMovedWhileAway();
    return;
  }
  if (!_fixture) {
    AttachFixture();
    return;
  }
  _builtScale = transform().lossyScale();
  ReshapeFixture(_builtScale.XY());
  // Re-setting the pose refreshes the broad-phase bounds of the changed shape.
  b2Body* body = _fixture->GetBody();
  body->SetTransform(body->GetPosition(), body->GetAngle());
  if (body == _ownBody) _ownBodyMoved = true;
  _world->WakeOverlapping(*body);
  if (Rigidbody2D* rb = attachedRigidbodyOf(body)) rb->ApplyMass();
}

void Collider2D::ResetContactMaterial() {
  // Contacts copy the mixed material when they begin; touching ones take the new values now.
  for (b2ContactEdge* e = _fixture->GetBody()->GetContactList(); e; e = e->next) {
    b2Contact* c = e->contact;
    if (c->GetFixtureA() != _fixture && c->GetFixtureB() != _fixture) continue;
    c->ResetFriction();
    c->ResetRestitution();
  }
}

void Collider2D::SetTrigger(bool trigger) {
  _isTrigger = trigger;
  if (_fixture) _fixture->SetSensor(trigger);
}

void Collider2D::SetBounciness(float b) {
  _bounciness = b;
  if (!_fixture) return;
  _fixture->SetRestitution(b);
  ResetContactMaterial();
}

void Collider2D::SetFriction(float f) {
  _friction = f;
  if (!_fixture) return;
  _fixture->SetFriction(f);
  ResetContactMaterial();
}

void Collider2D::SetOffset(Vector2 o) {
  _offset = o;
  if (_fixture || _away) Rebuild();
}
