#include "platform/Input.h"

#include <algorithm>
#include <vector>

namespace {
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

struct InputState {
  InputState() {
    raw.reserve(64);
    carried.reserve(64);
    touches.reserve(16);
  }
  std::vector<RawEvent> raw;
  std::vector<RawEvent> carried;  // events for a finger whose previous touch is still ending
  std::vector<TouchState> touches;  // in the order the fingers went down
};
InputState& S() {
  static InputState s;
  return s;
}
TouchState* Find(int finger) {
  for (auto& t : S().touches)
    if (t.touch.fingerId == finger) return &t;
  return nullptr;
}
}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
  auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index].touch : Touch{};
}

void Input::FeedDown(int fingerId, Vector2 position) { S().raw.push_back({RawKind::Down, fingerId, position}); }
void Input::FeedMove(int fingerId, Vector2 position) { S().raw.push_back({RawKind::Move, fingerId, position}); }
void Input::FeedUp(int fingerId) { S().raw.push_back({RawKind::Up, fingerId, {}}); }
void Input::FeedCancel(int fingerId) { S().raw.push_back({RawKind::Cancel, fingerId, {}}); }

void Input::Reset() {
  S().raw.clear();
  S().carried.clear();
  S().touches.clear();
}

void Input::BeginFrame() {
  auto& touches = S().touches;
  std::erase_if(touches, [](const TouchState& t) {
    return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
  });
  for (auto& t : touches) {
    if (t.endPending) {
      t.touch.phase = TouchPhase::Ended;
      t.endPending = false;
    } else if (t.cancelPending) {
      t.touch.phase = TouchPhase::Canceled;
      t.cancelPending = false;
    } else {
      t.touch.phase = TouchPhase::Stationary;
    }
  }
  auto& carried = S().carried;
  carried.clear();
  for (const RawEvent& e : S().raw) {
    bool waiting = std::any_of(carried.begin(), carried.end(), [&](const RawEvent& c) { return c.finger == e.finger; });
    if (waiting) {
      carried.push_back(e);  // keeps this finger's events in order
      continue;
    }
    TouchState* t = Find(e.finger);
    bool finished = t && (t->touch.phase == TouchPhase::Ended || t->touch.phase == TouchPhase::Canceled ||
                          t->endPending || t->cancelPending);
    switch (e.kind) {
      case RawKind::Down:
        // The same finger pressing again before its last touch has shown Ended: the new touch
        // begins in the next frame rather than being lost.
        if (finished)
          carried.push_back(e);
        else if (!t)
          touches.push_back({Touch{e.finger, e.position, TouchPhase::Began}});
        break;
      case RawKind::Move:
        if (!t || finished) break;
        if (t->touch.phase == TouchPhase::Began) {
          t->touch.position = e.position;
        } else if (!(t->touch.position == e.position)) {
          t->touch.position = e.position;
          t->touch.phase = TouchPhase::Moved;
        }
        break;
      case RawKind::Up:
      case RawKind::Cancel:
        if (!t || finished) break;
        if (t->touch.phase == TouchPhase::Began) {
          (e.kind == RawKind::Up ? t->endPending : t->cancelPending) = true;
        } else {
          t->touch.phase = e.kind == RawKind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        }
        break;
    }
  }
  S().raw.swap(carried);
  carried.clear();
}
