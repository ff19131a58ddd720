#pragma once
#include <vector>

#include "platform/Input.h"

class RunTape;

/// The touches of one engine: raw events fed by the backend or a script since the last frame,
/// and this frame's touches (the model is described in platform/Input.h). Owned by the Engine.
class InputQueue {
 public:
  InputQueue();

  int touchCount() const { return static_cast<int>(_touches.size()); }
  Touch GetTouch(int index) const;
  void FeedDown(int fingerId, Vector2 position) { _raw.push_back({RawKind::Down, fingerId, position}); }
  void FeedMove(int fingerId, Vector2 position) { _raw.push_back({RawKind::Move, fingerId, position}); }
  void FeedUp(int fingerId) { _raw.push_back({RawKind::Up, fingerId, {}}); }
  void FeedCancel(int fingerId) { _raw.push_back({RawKind::Cancel, fingerId, {}}); }
  /// Step 1 of a frame: the events fed since the last frame become this frame's touches.
  void BeginFrame();
  void Reset();
  /// Before BeginFrame: the events fed since the last frame go through the run tape (recorded
  /// quantised, or replaced by the tape's).
  void ThroughTape(RunTape& tape);

 private:
  enum class RawKind { Down, Move, Up, Cancel };
  struct RawEvent {
    RawKind kind;
    int finger;
    Vector2 position;
  };
  struct TouchState {
    Touch touch;
    bool endPending = false;
    bool cancelPending = false;
  };
  TouchState* Find(int finger);

  std::vector<RawEvent> _raw;
  std::vector<RawEvent> _carried;    // events for a finger whose previous touch is still ending
  std::vector<TouchState> _touches;  // in the order the fingers went down
};
