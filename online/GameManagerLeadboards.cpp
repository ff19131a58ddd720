#include "game/GameManager.h"
#include "online/ScoreUpload.h"

void GameManager::InsertScoreIntoLeadboards() {
  // Sent when a session can prove the identity, else kept for the next login; never without a
  // login at all.
  ScoreUpload::Send();
}
