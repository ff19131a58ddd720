#pragma once
#include "platform/Component.h"

/// Turns its object about the axis out of the screen while shown, so a ring arc reads as
/// "waiting". Real time drives it: it keeps turning while the game's time stands still.
class LoadingSpinner : public ComponentOf<LoadingSpinner> {
 public:
  LoadingSpinner() = default;
  LoadingSpinner(const LoadingSpinner&) = default;

  /// Degrees per second; negative turns clockwise on screen.
  float Speed = -300;

  void OnFrame() override;
};
