#include "ui/CanvasGroupHelper.h"

void CanvasGroupHelper::FadeIn() {
  if (_FadeState == ::FadeState::FadedIn || _FadeState == ::FadeState::FadingIn) return;
  _FadeState = ::FadeState::FadingIn;
}

void CanvasGroupHelper::FadeOut() {
  if (_FadeState == ::FadeState::FadedOut || _FadeState == ::FadeState::FadingOut) return;
  _FadeState = ::FadeState::FadingOut;
}
