/*
 * Reads the player's intensity and palette colour each frame and restyles whichever of the ring,
 * glow, core and short trail are set. Ring and glow share one pulse, which is 0 unless intensity
 * is low. The core takes a separate path: intensity becomes a wanted luminance, and a search
 * whitens the palette colour until it reaches that.
 */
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
float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
}  // namespace

float LightHalo::Luminance(Color c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

float LightHalo::Contrast(Color a, Color b) {
  const float la = Luminance(a), lb = Luminance(b);
  // The added 0.05 keeps the divisor above zero for black: white against black gives 1.05 / 0.05 =
  // 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

float LightHalo::CoreLuminance(float intensity) const {
  // Intensity 0.55 gives t = 0.5, which with the default limits means a luminance of 0.675.
  const float t = std::clamp((intensity - 0.1f) / 0.9f, 0.0f, 1.0f);
  return _CoreDimmest + (_CoreBrightest - _CoreDimmest) * t;
}

Color LightHalo::CoreColor(Color base, float intensity) const { return LiftTo(base, CoreLuminance(intensity)); }

Color LightHalo::LiftTo(Color base, float want) {
  // The palette's hue, lifted toward white until it is as bright as wanted.
  base.a = 1;
  // Luminance rises steadily toward white, so halving the interval 20 times pins the mix to about
  // a millionth. A base already bright enough drives hi almost to 0 and comes back practically
  // unchanged.
  float lo = 0, hi = 1;
  for (int i = 0; i < 20; ++i) {
    const float mid = (lo + hi) * 0.5f;
    (Luminance(Toward(base, Color::White(), mid)) < want ? lo : hi) = mid;
  }
  return Toward(base, Color::White(), hi);
}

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
  if (_Core) {
    CoreMemo& m = _coreMemo;
    Color b = base;
    b.a = 1;
    const float luminance = CoreLuminance(intensity);
    // The memo's luminance starts at -1, which no wanted value from 0 to 1 matches, so the first
    // frame runs the search.
    if (!(m.base == b && m.luminance == luminance)) m = {b, LiftTo(b, luminance), luminance};
    _Core->color = m.core;
  }
  if (_ShortTrail) {
    if (TrailRenderer* long_ = player->Trail()) {
      Color c = long_->startColor;
      c.a *= 0.6f;
      _ShortTrail->startColor = c;
      // Same hue with zero alpha, so the tail fades out without shifting colour.
      _ShortTrail->endColor = {c.r, c.g, c.b, 0};
    }
  }
}
