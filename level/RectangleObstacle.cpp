#include "level/RectangleObstacle.h"

#include <algorithm>

#include "core/Random.h"
#include "game/GameManager.h"
#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "powerups/BasePowerUp.h"

bool RectangleObstacle::Regenerate(BasePowerUp* powerUp) {
  const Vector2 screen = ScreenColliders::Size();
  const float fill = GlobalRandom::Range(MinSize.x, MaxSize.x);
  _HorizontalScreenFillPercent = fill;
  const float w = std::min(fill * screen.x, screen.x - MinimumOpening);
  const float h = GlobalRandom::Range(MinSize.y, MaxSize.y) * screen.y;
  const float y = ObstacleManager::GetNextY(h);
  float x = 0;
  float angle = 0;

  ::Random* random = GameManager::Random();
  if ((AllowCenter || AllowRight) && random) {
    const bool allowed[3] = {AllowLeft, AllowCenter, AllowRight};
    int c = random->Next(3);
    while (!allowed[c]) c = random->Next(3);
    Alignment = static_cast<ObstacleAlignment>(c);
    switch (Alignment) {
      case ObstacleAlignment::Right: x = (screen.x - w) + (screen.x - w) * -0.5f; break;
      case ObstacleAlignment::Center:
        // Compared as the double nearest to the single-precision 0.4.
        if (random->NextDouble() > static_cast<double>(0.4f)) angle = static_cast<float>(random->Next(-45, 45));
        break;
      case ObstacleAlignment::Left: x = (w - screen.x) + (screen.x - w) * 0.5f; break;
    }
  } else {
    Alignment = ObstacleAlignment::Left;
    AllowLeft = true;
    x = (w - screen.x) + (screen.x - w) * 0.5f;
  }

  transform().SetLocalScale({w, h, 1});
  transform().SetPositionAndRotation({x, y, 0}, angle);
  SetIsUsed(true);

  if (!powerUp || Alignment == ObstacleAlignment::Center) {
    ObstacleManager::AddSpace(GlobalRandom::Range(0.5f, 2.0f));
    return false;
  }
  powerUp->Spawn({x, y + h + PowerUpOffset, 0});
  // Room for the floating power-up, so that the next obstacle never covers it.
  const float s = powerUp->transform().lossyScale().y;
  ObstacleManager::AddSpace(std::max(h + PowerUpOffset + s, GlobalRandom::Range(0.5f, 3.0f)));
  return true;
}

void RectangleObstacle::AddCoins(Collectable& coin) {
  const Vector2 screen = ScreenColliders::Size();
  const Vector2 edge = ScreenColliders::HorizontalEdge();
  const Vector3 p = transform().position();
  const float bw = transform().lossyScale().x;
  const float fill = _HorizontalScreenFillPercent;
  float x = 0;
  switch (Alignment) {
    case ObstacleAlignment::Left: x = edge.x + bw + (1 - fill) * 0.5f * screen.x; break;
    case ObstacleAlignment::Right: x = edge.y - bw - (1 - fill) * 0.5f * screen.x; break;
    case ObstacleAlignment::Center:
      if (GlobalRandom::Value() > 0.5f)
        x = p.x + bw * 0.5f + (1 - fill) * 0.25f * screen.x;
      else
        x = p.x - bw * 0.5f - (1 - fill) * 0.25f * screen.x;
      break;
  }
  coin.transform().SetPosition({x, p.y, 0});
  coin.gameObject().SetActive(true);
}
