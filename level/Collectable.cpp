#include "level/Collectable.h"

#include "game/GameManager.h"
#include "level/ObstacleManager.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

void Collectable::OnCreated() {
  if (!GetComponent<SpriteRenderer>()) gameObject().AddComponent<SpriteRenderer>();
  if (!GetComponent<CircleCollider2D>()) gameObject().AddComponent<CircleCollider2D>().SetTrigger(true);
}

void Collectable::OnTriggerEntered(Collider2D& /*other*/) {
  if (GameManager::GameState() != GameState::Playing) return;
  GameManager::SetCoins(GameManager::Coins() + 1);
  if (auto* sound = GameManager::SoundSource()) sound->PlayOneShot(_FoundClip, 0.1f);
  OnCollected->Raise(transform().position());
  // Hiding a visible coin raises OnLeftView, which returns it to the pool at once.
  gameObject().SetActive(false);
}

void Collectable::OnLeftView() {
  if (GameManager::GameState() != GameState::Playing) return;
  if (auto* manager = GameManager::ObstacleManager()) manager->AddUnusedCollectable(*this);
}
