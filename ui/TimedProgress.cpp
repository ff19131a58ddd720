#include "ui/TimedProgress.h"

#include <algorithm>

#include "core/MathUtil.h"
#include "platform/GameObject.h"
#include "platform/ui/Image.h"

void TimedProgress::OnAttached() { EnsureImage(); }

void TimedProgress::OnCreated() { EnsureImage(); }

Image& TimedProgress::EnsureImage() {
  if (!_FillImage) _FillImage = gameObject().GetComponent<Image>();
  if (!_FillImage) _FillImage = &gameObject().AddComponent<Image>();
  return *_FillImage;
}

void TimedProgress::Restart() {
  EnsureImage().SetFillAmount(1);
  StopAllRoutines();
  StartRoutine(Fill(0));
}

Routine TimedProgress::Fill(float target) {
  Image& image = EnsureImage();
  const float from = image.fillAmount();
  const float rate = 1.0f / std::max(_Duration, 0.001f);
  float i = 0;
  while (!Math::Approximately(image.fillAmount(), target)) {
    i += Time::deltaTime() * rate;
    image.SetFillAmount(Math::Lerp(from, target, i));
    co_await NextFrame{};
    if (i >= 1) break;
  }
  OnTimerFinished.Raise();
}
