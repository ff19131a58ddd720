#include "effects/ShaftBackdrop.h"

#include <algorithm>
#include <cmath>

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"

namespace {
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A fixed scatter (golden-ratio sequence), the same in every run, so the motes never depend on
// either random source.
std::vector<float> Scatter(std::size_t count, float offset) {
  std::vector<float> home;
  home.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    float x = std::fmod(offset + 0.61803398875f * static_cast<float>(i), 1.0f);
    float y = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    home.push_back(x);
    home.push_back(y);
  }
  return home;
}
}  // namespace

ShaftBackdrop::Stop ShaftBackdrop::StageColors(int stage) const {
  if (_Stages.empty()) return {{0.1f, 0.1f, 0.2f, 1}, {0.05f, 0.05f, 0.1f, 1}};
  std::size_t i = static_cast<std::size_t>(std::clamp(stage - 1, 0, static_cast<int>(_Stages.size()) - 1));
  return _Stages[i];
}

void ShaftBackdrop::OnFirstFrame() {
  _shown = StageColors(GameManager::ScoreStage());
  if (_NearMotes) _NearMotes->SetLayerHomes(Scatter(_NearMotes->capacity(), 0.13f));
  if (_FarMotes) _FarMotes->SetLayerHomes(Scatter(_FarMotes->capacity(), 0.47f));
}

void ShaftBackdrop::OnFrame() {
  const Stop target = StageColors(GameManager::ScoreStage());
  const float t = std::min(1.0f, Time::deltaTime() / 1.5f * 3);
  _shown = {Mix(_shown.top, target.top, t), Mix(_shown.bottom, target.bottom, t)};
  // The view is read once a frame for the gradient and both mote layers.
  Camera* camera = GameManager::ViewCamera();
  const Rect view = camera ? camera->ViewRect() : Rect{};
  if (_Gradient) {
    // A little larger than the view, so no edge shows at any aspect.
    if (camera) _Gradient->size = {view.width() * 1.04f, view.height() * 1.04f};
    _Gradient->topColor = _shown.top;
    _Gradient->bottomColor = _shown.bottom;
  }
  if (!camera) return;
  // Each layer moves down the screen at its factor of the camera's climb and wraps around; the
  // motes are placed only when drawn.
  const float climb = camera->transform().position().y;
  if (_NearMotes) _NearMotes->ScrollLayer(view, climb * _NearFactor);
  if (_FarMotes) _FarMotes->ScrollLayer(view, climb * _FarFactor);
}
