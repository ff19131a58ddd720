#include "powerups/BasePowerUp.h"

#include "core/MathUtil.h"
#include "core/NumberText.h"
#include "game/GameManager.h"
#include "game/GameState.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "powerups/PowerUpUI.h"

void BasePowerUp::OnCreated() {
  if (!GetComponent<SpriteRenderer>()) gameObject().AddComponent<SpriteRenderer>();
  if (!GetComponent<CircleCollider2D>()) gameObject().AddComponent<CircleCollider2D>().SetTrigger(true);
  _BaseSize = transform().localScale().x;
  GameManager::OnGameStateChanged->Subscribe([this](GameState s) { GameManager_OnGameStateChanged(s); });
}

const std::string& BasePowerUp::Info() const {
  if (_infoText.empty() || _infoFormat != _Info || _infoDuration != _Duration) {
    _infoText = FormatComposite(_Info, {FormatGeneral(_Duration)});
    _infoFormat = _Info;
    _infoDuration = _Duration;
  }
  return _infoText;
}

void BasePowerUp::GameManager_OnGameStateChanged(GameState gameState) {
  if (gameState != GameState::NotStarted && gameState != GameState::Dead) return;
  if (_IsUsed) {
    _IsUsed = false;
    Deactivate();
  }
  if (_IsSpawned) Despawn();
}

void BasePowerUp::OnEnabled() { StartRoutine(DollyAnimation()); }

void BasePowerUp::OnTriggerEntered(Collider2D& /*other*/) { WaitForDuration(); }

void BasePowerUp::Spawn(Vector3 position) {
  transform().SetPosition(position);
  gameObject().SetActive(true);
  _IsSpawned = true;
}

void BasePowerUp::Despawn() {
  gameObject().SetActive(false);
  if (_UI) _UI->gameObject().SetActive(false);
  _IsUsed = false;
  _IsSpawned = false;
}

void BasePowerUp::OnLeftView() {
  // A collected power-up is hidden by Activate(); its timed wait ends it.
  if (_IsSpawned && !_IsUsed) Despawn();
}

// One routine loops the two phases; a restarted routine would follow the same timeline.
Routine BasePowerUp::DollyAnimation() {
  for (;;) {
    float i = 0;
    do {
      i += Time::deltaTime();
      transform().SetLocalScale(Vector3::One() * _BaseSize * Math::Lerp(0.8f, 1.2f, i));
      co_await NextFrame{};
    } while (i < 1);
    i = 0;
    do {
      i += Time::deltaTime();
      transform().SetLocalScale(Vector3::One() * _BaseSize * Math::Lerp(1.2f, 0.8f, i));
      co_await NextFrame{};
    } while (i < 1);
  }
}

TimedTask BasePowerUp::WaitForDuration() {
  if (_UI) _UI->Activate(_Duration);
  if (auto* sound = GameManager::SoundSource()) sound->PlayOneShot(_Audio, _Volume);
  // Set before Activate() hides the object, so that OnLeftView leaves it to this wait.
  _IsUsed = true;
  Activate();
  co_await Delay{static_cast<std::int64_t>(_Duration * 1000) - BlinkMilliseconds};
  if (_UI && _UI->gameObject().activeSelf()) _UI->BeginDeavtivation();
  co_await Delay{BlinkMilliseconds};
  // Not after a death, which ends the effect early: the run's end has its own sound.
  if (_IsUsed && GameManager::GameState() == GameState::Playing)
    if (auto* sound = GameManager::SoundSource()) sound->PlayOneShot(_EndAudio, _Volume);
  Deactivate();
  Despawn();
}
