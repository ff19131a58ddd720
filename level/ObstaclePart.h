#pragma once
#include "core/Event.h"
#include "platform/Component.h"

/// One piece of a wall: carries the piece's drawing and collider, and tells its wall when the
/// drawing leaves the view (a wall has no drawing of its own).
class ObstaclePart : public ComponentOf<ObstaclePart> {
 public:
  ObstaclePart() = default;
  /// A copy starts without subscribers: the template's wall must not hear the copy's piece.

  /// Raised when the piece's drawing stops being visible.
  Event<> BecameInvisible;

  void OnLeftView() override;
};
