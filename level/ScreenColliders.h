#pragma once
#include "core/Vector.h"
#include "platform/Component.h"

/// Frames the visible shaft with side walls and death triggers that travel with the camera, and
/// publishes the screen's measurements in world units.
class ScreenColliders : public ComponentOf<ScreenColliders> {
 public:
  ScreenColliders() = default;
  ScreenColliders(const ScreenColliders&) = default;

  /// Full visible width (x) and height (y), world units.
  static Vector2 Size();
  /// World x of the left (x) and right (y) screen edges.
  static Vector2 HorizontalEdge();

  /// Back to the state of a fresh process (a new scene).
  static void ResetStatics();
};
