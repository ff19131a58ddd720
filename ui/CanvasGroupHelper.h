#pragma once
#include "platform/Component.h"
#include "ui/FadeState.h"

/// A panel that fades in and out and takes touches only while fully shown.
class CanvasGroupHelper : public ComponentOf<CanvasGroupHelper> {
 public:
  CanvasGroupHelper() = default;
  CanvasGroupHelper(const CanvasGroupHelper&) = default;

  /// Starts fading to full opacity; a repeated request is ignored.
  void FadeIn();
  /// Starts fading to zero opacity; a repeated request is ignored.
  void FadeOut();
  ::FadeState FadeState() const { return _FadeState; }

 private:
  ::FadeState _FadeState = ::FadeState::FadedIn;
};
