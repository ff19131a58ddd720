/*
 * Moves its object's local height along a sine and fades its sprite along the cosine of the same
 * phase, on a clock that restarts on enabling.
 */
#include "effects/BobbingGlow.h"

#include <cmath>

#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"

void BobbingGlow::OnEnabled() {
  _clock = 0;
  _sprite = GetComponent<SpriteRenderer>();
}

void BobbingGlow::OnFrame() {
  _clock += Time::deltaTime();
  const double phase = 6.283185307 * _Rate * _clock;
  Vector3 p = transform().localPosition();
  transform().SetLocalPosition({p.x, _Height * static_cast<float>(std::sin(phase)), p.z});
  // The factor runs from 0.6 to 1, so the default alpha swings between 0.33 and 0.55.
  if (_sprite) _sprite->color.a = _Alpha * (0.8f + 0.2f * static_cast<float>(std::cos(phase)));
}
