#include "ui/CanvasGroupHelper.h"

#include <algorithm>

#include "core/MathUtil.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"

namespace {
/// Authored opacities from this up count as shown.
constexpr float ShownThreshold = 0.9f;
}  // namespace

void CanvasGroupHelper::OnAttached() { EnsureGroup(); }

CanvasGroup& CanvasGroupHelper::EnsureGroup() {
  if (!_Group) _Group = gameObject().GetComponent<CanvasGroup>();
  if (!_Group) _Group = &gameObject().AddComponent<CanvasGroup>();
  return *_Group;
}

void CanvasGroupHelper::OnCreated() {
  _FadeState = EnsureGroup().alpha() >= ShownThreshold ? ::FadeState::FadedIn : ::FadeState::FadedOut;
}

float CanvasGroupHelper::alpha() const { return _Group ? _Group->alpha() : 0.0f; }

void CanvasGroupHelper::FadeIn() {
  if (_FadeState == ::FadeState::FadedIn || _FadeState == ::FadeState::FadingIn) return;
  _FadeState = ::FadeState::FadingIn;
  StopAllRoutines();
  StartRoutine(Fade(1, true));
}

void CanvasGroupHelper::FadeOut() {
  if (_FadeState == ::FadeState::FadedOut || _FadeState == ::FadeState::FadingOut) return;
  _FadeState = ::FadeState::FadingOut;
  StopAllRoutines();
  StartRoutine(Fade(0, false));
}

void CanvasGroupHelper::SetAlpha(float value) {
  StopAllRoutines();
  EnsureGroup().SetAlpha(std::clamp(value, 0.0f, 1.0f));
}

Routine CanvasGroupHelper::Fade(float target, bool fadingIn) {
  if (delay > 0) co_await WaitSeconds{delay};
  CanvasGroup& group = EnsureGroup();
  const float from = group.alpha();
  const float rate = 1.0f / std::max(fadeDuration, 0.001f);
  float i = 0;
  while (!Math::Approximately(group.alpha(), target)) {
    i += Time::deltaTime() * rate;
    group.SetAlpha(Math::Lerp(from, target, i));
    co_await NextFrame{};
    if (i >= 1) break;
  }
  if (fadingIn)
    FadeInCompleted();
  else
    FadeOutCompleted();
}

void CanvasGroupHelper::FadeInCompleted() {
  _FadeState = ::FadeState::FadedIn;
  CanvasGroup& group = EnsureGroup();
  group.blocksRaycasts = true;
  group.interactable = true;
  OnFadeIn.Raise();
}

void CanvasGroupHelper::FadeOutCompleted() {
  _FadeState = ::FadeState::FadedOut;
  CanvasGroup& group = EnsureGroup();
  group.blocksRaycasts = false;
  group.interactable = false;
  OnFadeOut.Raise();
}
