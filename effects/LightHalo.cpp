#include "effects/LightHalo.h"

#include <algorithm>
#include <cmath>

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "player/Player.h"

namespace {
Color Toward(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void LightHalo::OnFrame() {
  Player* player = GameManager::Player();
  if (!player) return;
  _clock += Time::deltaTime();
  const float intensity = player->Intensity();
  // The palette's colour at full strength: the ring shows how much is left, not the dimming.
  Color base = player->BaseColor();
  base.a = 1;
  // Below a quarter the ring and glow breathe, about one and a half times a second.
  float pulse = 0;
  if (intensity < LowIntensity) pulse = 0.5f + 0.5f * static_cast<float>(std::sin(_clock * 9.4));
  if (_Ring) {
    _Ring->fill = std::clamp(intensity / 1.5f, 0.0f, 1.0f);
    _Ring->color = Toward(base, Color::White(), 0.15f);
    Color track = Toward(base, Color::White(), 0.35f);
    track.a = 0.55f + 0.35f * pulse;
    _Ring->trackColor = track;
    _Ring->radius = _Radius * (1 + 0.08f * pulse);
  }
  if (_Glow) {
    Color glow = base;
    glow.a = 0.22f + 0.18f * pulse;
    _Glow->color = glow;
  }
  if (_ShortTrail) {
    if (TrailRenderer* long_ = player->Trail()) {
      Color c = long_->startColor;
      c.a *= 0.6f;
      _ShortTrail->startColor = c;
      _ShortTrail->endColor = {c.r, c.g, c.b, 0};
    }
  }
}
