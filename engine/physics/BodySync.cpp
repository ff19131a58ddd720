#include "engine/physics/BodySync.h"

#include <box2d/box2d.h>

#include "core/MathUtil.h"
#include "platform/Transform.h"

void FillBodyPose(b2BodyDef& def, const Transform& t) {
  Vector3 p = t.position();
  def.position.Set(p.x, p.y);
  def.angle = t.rotation() * Math::DegToRad;
}

void RecordSync(const b2Body& body, const Transform& t, BodySync2D& sync) {
  sync.position = t.position().XY();
  sync.rotation = t.rotation();
  sync.bodyPosition = {body.GetPosition().x, body.GetPosition().y};
  sync.bodyAngle = body.GetAngle();
}

bool PullTransform(b2Body& body, const Transform& t, BodySync2D& sync) {
  Vector2 p = t.position().XY();
  float r = t.rotation();
  if (p == sync.position && r == sync.rotation) return false;
  body.SetTransform({p.x, p.y}, r * Math::DegToRad);
  // A resting dynamic body put somewhere else carries on from there; a kinematic or static one
  // stays as the game left it.
  if (body.GetType() == b2_dynamicBody) body.SetAwake(true);
  sync.position = p;
  sync.rotation = r;
  sync.bodyPosition = {body.GetPosition().x, body.GetPosition().y};
  sync.bodyAngle = body.GetAngle();
  return true;
}

bool PullAway(const Transform& t, BodySync2D& sync) {
  Vector2 p = t.position().XY();
  float r = t.rotation();
  if (p == sync.position && r == sync.rotation) return false;
  sync.position = p;
  sync.rotation = r;
  sync.bodyPosition = p;
  sync.bodyAngle = r * Math::DegToRad;
  return true;
}

void PushTransform(const b2Body& body, Transform& t, BodySync2D& sync) {
  Vector2 bp{body.GetPosition().x, body.GetPosition().y};
  float angle = body.GetAngle();
  bool moved = bp != sync.bodyPosition;
  bool turned = angle != sync.bodyAngle;
  if (!moved && !turned) return;
  if (moved) t.SetPosition({bp.x, bp.y, t.position().z});
  if (turned) t.SetRotation(angle * Math::RadToDeg);
  sync.position = t.position().XY();
  sync.rotation = t.rotation();
  sync.bodyPosition = bp;
  sync.bodyAngle = angle;
}

namespace {
class Waker : public b2QueryCallback {
 public:
  explicit Waker(const b2Body& self) : _self(&self) {}
  bool ReportFixture(b2Fixture* f) override {
    b2Body* b = f->GetBody();
    if (b != _self && b->GetType() != b2_staticBody && !b->IsAwake()) b->SetAwake(true);
    return true;
  }

 private:
  const b2Body* _self;
};
}  // namespace

void WakeOverlapping(b2World& world, b2Body& body, bool anyAsleep) {
  if (!anyAsleep || !body.IsEnabled()) return;
  Waker waker(body);
  for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
    for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) world.QueryAABB(&waker, f->GetAABB(i));
}
