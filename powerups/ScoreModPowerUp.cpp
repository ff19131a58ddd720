#include "powerups/ScoreModPowerUp.h"

#include "game/GameManager.h"
#include "platform/GameObject.h"

void ScoreModPowerUp::Activate() {
  GameManager::SetUpwardScoreMultiplier(UpwardsMultiplier);
  GameManager::SetDownwardScoreMultiplier(DownwardsMultiplier);
  gameObject().SetActive(false);
}

void ScoreModPowerUp::Deactivate() {
  GameManager::SetUpwardScoreMultiplier(1);
  GameManager::SetDownwardScoreMultiplier(1);
}
