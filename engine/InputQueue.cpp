#include "engine/InputQueue.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/RunTape.h"

// The facade: the running engine's queue. Without an engine there are no touches and fed
// events go nowhere.
int Input::touchCount() { return Engine::HasCurrent() ? Engine::Current().input().touchCount() : 0; }
Touch Input::GetTouch(int index) { return Engine::HasCurrent() ? Engine::Current().input().GetTouch(index) : Touch{}; }
void Input::FeedDown(int fingerId, Vector2 position) {
  if (Engine::HasCurrent()) Engine::Current().input().FeedDown(fingerId, position);
}
void Input::FeedMove(int fingerId, Vector2 position) {
  if (Engine::HasCurrent()) Engine::Current().input().FeedMove(fingerId, position);
}
void Input::FeedUp(int fingerId) {
  if (Engine::HasCurrent()) Engine::Current().input().FeedUp(fingerId);
}
void Input::FeedCancel(int fingerId) {
  if (Engine::HasCurrent()) Engine::Current().input().FeedCancel(fingerId);
}
void Input::BeginFrame() {
  if (Engine::HasCurrent()) Engine::Current().input().BeginFrame();
}
void Input::Reset() {
  if (Engine::HasCurrent()) Engine::Current().input().Reset();
}

InputQueue::InputQueue() {
  _raw.reserve(64);
  _carried.reserve(64);
  _touches.reserve(16);
}

InputQueue::TouchState* InputQueue::Find(int finger) {
  for (auto& t : _touches)
    if (t.touch.fingerId == finger) return &t;
  return nullptr;
}

Touch InputQueue::GetTouch(int index) const {
  return index >= 0 && index < touchCount() ? _touches[static_cast<std::size_t>(index)].touch : Touch{};
}

void InputQueue::Reset() {
  _raw.clear();
  _carried.clear();
  _touches.clear();
}

void InputQueue::BeginFrame() {
  auto& touches = _touches;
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
  auto& carried = _carried;
  carried.clear();
  for (const RawEvent& e : _raw) {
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
  _raw.swap(carried);
  carried.clear();
}

void InputQueue::ThroughTape(RunTape& tape) {
  static thread_local std::vector<TapeTouch> events;
  events.clear();
  for (const RawEvent& e : _raw) {
    TapeTouch t;
    t.kind = static_cast<TapeTouch::Kind>(e.kind);
    t.finger = static_cast<std::uint8_t>(std::clamp(e.finger, 0, 255));
    t.x = RunTape::Quantise(e.position.x);
    t.y = RunTape::Quantise(e.position.y);
    events.push_back(t);
  }
  tape.Touches(events);
  _raw.clear();
  for (const TapeTouch& t : events)
    _raw.push_back({static_cast<RawKind>(t.kind), t.finger, {RunTape::Pixels(t.x), RunTape::Pixels(t.y)}});
}
