#pragma once
#include <vector>

#include "core/Vector.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen during this frame. Positions are pixels from the bottom-left.
struct Touch {
  int fingerId = 0;
  Vector2 position{};
  TouchPhase phase = TouchPhase::Began;
};

/// The touch model. A touch is Began for one frame, then Moved (position changed) or Stationary,
/// then Ended for one frame; a press and release within one frame still gives Began, then Ended
/// in the next frame. Touches are listed in the order their fingers went down, so the first
/// finger stays first while others come and go.
class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);

  /// Raw events from a backend (SDL fingers and mouse, or a script); applied at the next frame.
  static void FeedDown(int fingerId, Vector2 position);
  static void FeedMove(int fingerId, Vector2 position);
  static void FeedUp(int fingerId);
  static void FeedCancel(int fingerId);
  /// Turns the events fed since the last frame into this frame's touches. Called by the engine.
  static void BeginFrame();
  static void Reset();
};
