#include "game/GameManager.h"
#include "online/FacebookManager.h"

void GameManager::InsertScoreIntoLeadboards() {
  // Without a login the service is never contacted.
  if (!FacebookManager::IsConnected()) return;
}
