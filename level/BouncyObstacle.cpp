#include "level/BouncyObstacle.h"

#include <algorithm>
#include <cmath>

#include "core/MathUtil.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"

void BouncyObstacle::OnEnabled() {
  StartRoutine(DollyAnimation());
  if (_Animate) StartRoutine(MoveAnimation());
}

bool BouncyObstacle::Regenerate(BasePowerUp* /*powerUp*/) {
  const Vector2 screen = ScreenColliders::Size();
  _StartPosition = GlobalRandom::Range(_MinPosition, _MaxPosition);
  _Size = std::min(GlobalRandom::Range(_MinSize, _MaxSize) * screen.y, screen.x - MinimumClearance);
  const float y = ObstacleManager::GetNextY(_Size);
  transform().SetLocalScale({_Size, _Size, _Size});
  transform().SetPosition({_StartPosition, y, 0});
  SetIsUsed(true);  // activation starts the routines from the new place
  return false;
}

// This kind carries no coins; the manager never asks (CanAddCoins is false), so nothing is placed.
void BouncyObstacle::AddCoins(Collectable& /*coin*/) {}

// Each cycle is the same two phases; looping in one routine keeps the timeline of a restarted
// routine without a new coroutine frame per pulse.
Routine BouncyObstacle::DollyAnimation() {
  for (;;) {
    float i = 0;
    while (i < 1) {
      i += Time::deltaTime() * _BouncingRate;
      transform().SetLocalScale(Vector3::One() * _Size * Math::Lerp(0.9f, 1.0f, i));
      co_await NextFrame{};
    }
    i = 0;
    while (i < 1) {
      i += Time::deltaTime() * _BouncingRate;
      transform().SetLocalScale(Vector3::One() * _Size * Math::Lerp(1.0f, 0.9f, i));
      co_await NextFrame{};
    }
  }
}

Routine BouncyObstacle::MoveAnimation() {
  Vector3 p = transform().position();
  // Only x changes, so the body keeps the height it reserved.
  float i = 1 - (_MaxPosition - p.x) / _MaxPosition;
  // A slide range ending at x = 0 would give an infinite start and freeze the body for good.
  if (std::isinf(i)) i = 0;
  for (;;) {
    while (i < 1) {
      i += Time::deltaTime() * _MoveSpeed;
      p.x = Math::Lerp(_MinPosition, _MaxPosition, i);
      transform().SetPosition(p);
      co_await NextFrame{};
    }
    i = 0;
    while (i < 1) {
      i += Time::deltaTime() * _MoveSpeed;
      p.x = Math::Lerp(_MaxPosition, _MinPosition, i);
      transform().SetPosition(p);
      co_await NextFrame{};
    }
    // The next cycle starts where a fresh routine would: from the body's current place.
    p = transform().position();
    i = 1 - (_MaxPosition - p.x) / _MaxPosition;
    if (std::isinf(i)) i = 0;
  }
}
