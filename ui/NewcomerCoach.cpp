#include "ui/NewcomerCoach.h"

#include "game/GameManager.h"
#include "game/PreferenceKeys.h"
#include "online/ScoreUpload.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "platform/ui/Text.h"
#include "player/Player.h"

namespace {
bool TouchBegan() {
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).phase == TouchPhase::Began) return true;
  return false;
}
}  // namespace

bool NewcomerCoach::Coached() { return Preferences::GetInt(PreferenceKeys::NewcomerCoached, 0) == 1; }

void NewcomerCoach::OnFirstFrame() {
  _coached = Coached();
  _state = GameManager::GameState();
  ShowFlickLine(false);
  ShowRunLine(nullptr);
}

void NewcomerCoach::OnFrame() {
  const ::GameState state = GameManager::GameState();
  const double now = Time::time();
  if (state != _state) {
    if (state == ::GameState::Playing) {
      _runStartedAt = now;
      _falling = false;
      ShowRunLine(nullptr);
    } else if (_state == ::GameState::Playing && state == ::GameState::Dead) {
      RunEnded();
    } else {
      ShowRunLine(nullptr);
    }
    if (state != ::GameState::Playing) ShowFlickLine(false);
    _state = state;
  }
  if (state != ::GameState::Playing || _coached) return;

  if (now - _runStartedAt >= CoachedSeconds) {
    _coached = true;
    Preferences::SetInt(PreferenceKeys::NewcomerCoached, 1);
    ShowFlickLine(false);
    return;
  }
  if (_flickShown && (TouchBegan() || now - _flickShownAt >= FlickLineSeconds)) ShowFlickLine(false);
  const ::Player* light = GameManager::Player();
  const Rigidbody2D* body = light ? light->Body() : nullptr;
  if (!body) return;
  const bool falling = body->velocity().y < -FallingSpeed;
  if (falling && !_falling) {
    ShowFlickLine(true);
    _flickShownAt = now;
  }
  _falling = falling;
}

void NewcomerCoach::RunEnded() {
  // The card's login reminder takes the same place and matters more.
  if (_coached || Time::time() - _runStartedAt >= ShortRunSeconds || ScoreUpload::NeedsLogin()) return;
  const ::Player* light = GameManager::Player();
  const ::Camera* camera = GameManager::ViewCamera();
  if (!light || !camera) return;
  const bool below = light->transform().position().y < camera->transform().position().y;
  ShowRunLine(below ? FellBelowText : FlewAboveText);
}

void NewcomerCoach::ShowFlickLine(bool shown) {
  _flickShown = shown;
  if (!_FlickLine) return;
  if (shown) _FlickLine->SetText(FlickAgainText);
  _FlickLine->gameObject().SetActive(shown);
}

void NewcomerCoach::ShowRunLine(const char* text) {
  if (!_RunLine) return;
  if (text) _RunLine->SetText(text);
  _RunLine->gameObject().SetActive(text != nullptr);
}
