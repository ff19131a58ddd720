#include "player/Player.h"

#include "core/MathUtil.h"
#include "game/GameManager.h"
#include "game/PlayerPalette.h"
#include "platform/GameObject.h"
#include "player/ProjectileGuide.h"

void Player::OnCreated() {
  _Sprite = GetComponent<SpriteRenderer>();
  _Body = GetComponent<Rigidbody2D>();
  _ProjectileGuide = GetComponent<::ProjectileGuide>();
  _Trail = GetComponent<TrailRenderer>();
  SetIntensity(1);
  GameManager::OnPlayerPaletteChanged->Subscribe(
      [this](const PlayerPalette* palette) { GameManager_OnPlayerPaletteChanged(palette); });
}

void Player::SetIntensity(float value) {
  if (value == _Intensity || !_HasStamina) return;
  _Intensity = Math::Clamp(value, 0.0f, MaximumIntensity);
  float t = std::min<float>(_Intensity, 1.0f);
  if (_Sprite) _Sprite->color = Math::Lerp(Color::Black(), _BaseColor, t);
  if (_ProjectileGuide) _ProjectileGuide->SetPointColor(Math::Lerp(Color::Black(), _GuideColor, t));
}

void Player::GameManager_OnPlayerPaletteChanged(const PlayerPalette* palette) {
  if (!palette) return;
  if (_Sprite) {
    _Sprite->color = palette->SpriteColor();
    _Sprite->sprite = palette->PlayerSprite();
  }
  _BaseColor = palette->SpriteColor();
  if (_Trail) _Trail->startColor = palette->TailColor();
  if (_ProjectileGuide) _ProjectileGuide->SetPointColor(palette->GuideColor());
  _GuideColor = palette->GuideColor();
}
