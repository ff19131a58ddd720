#include "engine/headless/TouchScript.h"

#include <algorithm>

#include "platform/Input.h"

void TouchScript::Add(const ScriptedTouch& touch) {
  // After the last event with the same or an earlier time, but never before what was fed.
  auto it = std::upper_bound(_events.begin() + static_cast<long>(_next), _events.end(), touch.time,
                             [](double t, const ScriptedTouch& e) { return t < e.time; });
  _events.insert(it, touch);
}

std::size_t TouchScript::FeedDue(double now) {
  std::size_t fed = 0;
  while (_next < _events.size() && _events[_next].time <= now) {
    const ScriptedTouch& e = _events[_next++];
    switch (e.kind) {
      case ScriptedTouch::Kind::Down: Input::FeedDown(e.fingerId, e.position); break;
      case ScriptedTouch::Kind::Move: Input::FeedMove(e.fingerId, e.position); break;
      case ScriptedTouch::Kind::Up: Input::FeedUp(e.fingerId); break;
      case ScriptedTouch::Kind::Cancel: Input::FeedCancel(e.fingerId); break;
    }
    ++fed;
  }
  return fed;
}

void TouchScript::Clear() {
  _events.clear();
  _next = 0;
}
