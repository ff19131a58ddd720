#include "level/BaseObstacle.h"

#include "game/GameManager.h"
#include "level/ObstacleManager.h"
#include "platform/GameObject.h"

void BaseObstacle::SetIsUsed(bool used) {
  _IsUsed = used;
  gameObject().SetActive(used);
}

BaseObstacle& BaseObstacle::Generate() const {
  GameObject& copy = gameObject().Clone();
  return *copy.GetComponent<BaseObstacle>();
}

void BaseObstacle::OnLeftView() {
  // The active-flag test makes the hiding done by SetIsUsed(false) a no-op here.
  if (!gameObject().activeSelf()) return;
  if (auto* manager = GameManager::ObstacleManager()) manager->AddUnusedObstacle(*this);
}
