#include "player/TouchInput.h"

#include <algorithm>

#include "game/GameManager.h"
#include "game/Tuning.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

TouchInput::TouchInput() : _ScreenVector(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) {}

bool TouchInput::IsForceApplied() const { return _ForceVector.Magnitude() > InputDeadZone; }

bool TouchInput::TouchDown() const {
  return _CurrentTouch.phase == TouchPhase::Moved || _CurrentTouch.phase == TouchPhase::Stationary;
}

Vector2 TouchInput::AppliedForce() const {
  Vector2 d = _ForceVector.Normalized();
  float s = std::min(_ForceVector.Magnitude(), GameManager::MaximumAllowedForceVector());
  Player* player = GameManager::Player();
  float i = std::min(player ? player->Intensity() : 1.0f, 1.0f);
  // Exceeds 1 only while the camera climbs faster than twice its base speed.
  float b = std::max(GameManager::CameraMovementSpeed() / (2 * GameManager::BaseMovementSpeed()), 1.0f);
  return d * (s * i * b * ForceMultiplier);
}

void TouchInput::Reset() {
  _StartTouchPosition = {};
  _EndTouchPosition = {};
  _ForceVector = {};
}

void TouchInput::StopGuide() const {
  if (Player* player = GameManager::Player(); player && player->ProjectileGuide()) player->ProjectileGuide()->Stop();
}

/// Fades the HUD in and the main menu out, or back.
static void SwapMenus(bool showHud) {
  CanvasGroupHelper* hud = InterfaceManager::HUD();
  CanvasGroupHelper* menu = InterfaceManager::MainMenu();
  if (showHud) {
    if (hud) hud->FadeIn();
    if (menu) menu->FadeOut();
  } else {
    if (hud) hud->FadeOut();
    if (menu) menu->FadeIn();
  }
}

void TouchInput::OnFrame() {
  if (GameManager::GameState() == GameState::Dead || InterfaceManager::IsOnInterface() || Input::touchCount() == 0) {
    StopGuide();
    return;
  }
  // Following one finger from its Began keeps a second resting finger from inheriting the first
  // one's start point (and throwing on its own lift) when the first finger lifts.
  if (!FindFollowedTouch(_CurrentTouch)) {
    StopGuide();
    return;
  }
  if (_CurrentTouch.phase == TouchPhase::Ended || _CurrentTouch.phase == TouchPhase::Canceled) _followedFinger = -1;
  const bool menusFollow = GameManager::GameState() == GameState::NotStarted && !GameManager::UsedResurrect();

  switch (_CurrentTouch.phase) {
    case TouchPhase::Began: _StartTouchPosition = Vector2::Divide(_CurrentTouch.position, _ScreenVector); return;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      _EndTouchPosition = Vector2::Divide(_CurrentTouch.position, _ScreenVector);
      _ForceVector = _StartTouchPosition - _EndTouchPosition;
      if (IsForceApplied()) {
        if (menusFollow) SwapMenus(true);
        if (Player* player = GameManager::Player(); player && player->ProjectileGuide())
          player->ProjectileGuide()->Start(player->transform().position().XY(), AppliedForce() / ForceMultiplier);
        return;
      }
      if (menusFollow) SwapMenus(false);
      StopGuide();
      return;
    case TouchPhase::Ended:
      // The release uses the swipe as the last held frame left it.
      StopGuide();
      if (!IsForceApplied()) return;
      Launch();
      return;
    case TouchPhase::Canceled: return;
  }
}

bool TouchInput::FindFollowedTouch(Touch& out) {
  const int count = Input::touchCount();
  for (int i = 0; i < count && _followedFinger >= 0; ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.fingerId != _followedFinger) continue;
    out = t;
    return true;
  }
  _followedFinger = -1;
  for (int i = 0; i < count; ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.phase != TouchPhase::Began) continue;
    _followedFinger = t.fingerId;
    out = t;
    return true;
  }
  return false;
}

void TouchInput::Launch() {
  Player* player = GameManager::Player();
  Vector2 force = AppliedForce();
  float strength = force.Magnitude() / ForceMultiplier;
  float intensity = player ? player->Intensity() : 1.0f;
  if (AudioSource* sound = GameManager::SoundSource(); sound && _ThrowSound)
    sound->PlayOneShot(_ThrowSound, intensity * 0.75f * std::min(strength, 1.0f));
  if (player) {
    if (Rigidbody2D* body = player->Body()) {
      body->SetBodyType(RigidbodyType2D::Dynamic);
      body->AddForce(force);
    }
    player->SetIntensity(player->Intensity() - Tuning::ThrowCost * strength);
  }
  OnLaunched->Raise(force, intensity);
  GameManager::StartPlaying();
}
