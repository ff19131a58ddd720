/*
 * Detects the moment the light comes into contact with the body and plays a damped wobble on the
 * rim from then on. OnFrame restarts the clock on first contact, and SquashAt turns the time since
 * into a stretch. Staying in contact does not restart it.
 */
#include "effects/SpringyRim.h"

#include <cmath>

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "player/Player.h"

float SpringyRim::SquashAt(float t) const {
  if (t < 0 || t >= _Seconds) return 0;
  const float u = t / _Seconds;
  // With the defaults, t = 0 gives 0.22 and t = 0.09 gives about -0.14, a bulge towards the light.
  return _Squash * (1 - u) * (1 - u) * std::cos(u * _Wobbles * 2 * 3.14159265f);
}

void SpringyRim::OnEnabled() {
  _touching = false;
  // A time far past the wobble's length means at rest.
  _since = 1e9f;
  if (_Rim) _Rim->stretch = {1, 1};
}

void SpringyRim::OnFrame() {
  if (!_Rim) return;
  _since += Time::deltaTime();
  if (Player* player = GameManager::Player()) {
    const Vector3 lp = player->transform().position(), bp = transform().position();
    float lightRadius = 0.2f;
    ColliderShape2D shape;
    if (auto* c = player->GetComponent<CircleCollider2D>(); c && c->BuiltShape(shape)) lightRadius = shape.radius;
    const float radius = transform().lossyScale().x * 0.5f;
    const float dx = lp.x - bp.x, dy = lp.y - bp.y;
    const bool touching = dx * dx + dy * dy <= (radius + lightRadius + 0.04f) * (radius + lightRadius + 0.04f);
    if (touching && !_touching) {
      _since = 0;
      _degrees = std::atan2(dy, dx) * 180.0f / 3.14159265f;
    }
    _touching = touching;
  }
  // Squashed along the line to the light, bulging across it.
  const float k = SquashAt(_since);
  _Rim->stretchDegrees = _degrees;
  _Rim->stretch = {1 - k, 1 + k * 0.6f};
}
