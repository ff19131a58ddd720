#include "engine/physics/ContactCallbacks.h"

#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {
bool ValidLayer(int l) { return l >= 0 && l < 32; }
}  // namespace

bool LayerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  Collider2D* ca = ColliderOf(a);
  Collider2D* cb = ColliderOf(b);
  if (ca && cb && !Get(ca->gameObject().layer(), cb->gameObject().layer())) return false;
  return b2ContactFilter::ShouldCollide(a, b);
}

void LayerContactFilter::Set(int a, int b, bool collide) {
  if (!ValidLayer(a) || !ValidLayer(b)) return;
  if (collide) {
    _rows[a] |= 1u << b;
    _rows[b] |= 1u << a;
  } else {
    _rows[a] &= ~(1u << b);
    _rows[b] &= ~(1u << a);
  }
}

bool LayerContactFilter::Get(int a, int b) const { return ValidLayer(a) && ValidLayer(b) && (_rows[a] >> b & 1u) != 0; }

void TriggerListener::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  if (!fa->IsSensor() && !fb->IsSensor()) return;
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (a && b) pending.push_back({a, b});
}
