#include "level/HoleObstacle.h"

#include <algorithm>

#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "level/ObstaclePart.h"
#include "level/ScreenColliders.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"

void HoleObstacle::OnCreated() {
  // Only the left piece is watched; both pieces share the wall's height.
  if (Left) Left->BecameInvisible.Subscribe([this] { OnLeftView(); });
}

bool HoleObstacle::Regenerate(BasePowerUp* /*powerUp*/) {
  const Vector2 screen = ScreenColliders::Size();
  const float gap = std::min(GlobalRandom::Range(MinSize.x, MaxSize.x) * screen.x, screen.x - MinimumWall);
  const float hf = GlobalRandom::Range(MinSize.y, MaxSize.y);
  const float r = GlobalRandom::Range(0.2f, 0.8f);
  const float lw = r * (screen.x - gap);
  const float rw = (screen.x - gap) - lw;
  const float h = hf * screen.y;
  const float y = ObstacleManager::GetNextY(h);
  const float lx = (lw - screen.x) + (screen.x - lw) * 0.5f;
  const float rx = (screen.x - rw) + (screen.x - rw) * -0.5f;
  ObstacleManager::AddSpace(GlobalRandom::Range(1.5f, 2.0f));

  if (Left) {
    Left->transform().SetLocalScale({lw, 1, 0});
    Left->transform().SetLocalPosition({lx, 0, 0});
  }
  if (Right) {
    Right->transform().SetLocalScale({rw, 1, 0});
    Right->transform().SetLocalPosition({rx, 0, 0});
  }
  transform().SetLocalScale({1, h, 1});
  transform().SetPosition({0, y, 0});
  _CollectablePositionX = (gap + lw) * 0.5f + lx;
  SetIsUsed(true);
  // A wall never places a power-up; the manager keeps it for a later obstacle.
  return false;
}

void HoleObstacle::AddCoins(Collectable& coin) {
  coin.transform().SetPosition({_CollectablePositionX, transform().position().y, 0});
  coin.gameObject().SetActive(true);
}
