#include "level/InstantDeath.h"

#include "game/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

void InstantDeath::OnCreated() {
  if (auto* collider = GetComponent<Collider2D>()) collider->SetTrigger(true);
}

// Die() itself ignores a second contact once the run is over.
void InstantDeath::OnTriggerEntered(Collider2D& /*other*/) { GameManager::Die(); }
