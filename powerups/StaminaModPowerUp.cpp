#include "powerups/StaminaModPowerUp.h"

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "player/Player.h"

// The order matters: the intensity is set while the light still has stamina, then frozen.
void StaminaModPowerUp::Activate() {
  GameManager::SetMaximumAllowedForceVector(BoostedForceVector);
  if (auto* player = GameManager::Player()) {
    player->SetIntensity(1);
    player->SetHasStamina(false);
    if (auto* trail = player->Trail()) trail->SetEnabled(true);
  }
  gameObject().SetActive(false);
}

// Setting the intensity first is a no-op while it is frozen (it is 1 already); kept for symmetry.
void StaminaModPowerUp::Deactivate() {
  GameManager::SetMaximumAllowedForceVector(NormalForceVector);
  if (auto* player = GameManager::Player()) {
    player->SetIntensity(1);
    player->SetHasStamina(true);
    if (auto* trail = player->Trail()) trail->SetEnabled(false);
  }
}
