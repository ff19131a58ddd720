#pragma once
#include <cstddef>
#include <vector>

#include "core/Vector.h"

/// One scripted finger event. Times are seconds of real (clock) time since start.
struct ScriptedTouch {
  enum class Kind { Down, Move, Up, Cancel };
  double time = 0;
  Kind kind = Kind::Down;
  int fingerId = 0;
  /// Pixels from the bottom-left; ignored for Up and Cancel.
  Vector2 position{};
};

/// A queue of timed touch events, fed into Input in the first frame whose clock has reached them.
/// Events with equal times keep the order in which they were added.
class TouchScript {
 public:
  void Add(const ScriptedTouch& touch);
  void Down(double time, int fingerId, Vector2 position) { Add({time, ScriptedTouch::Kind::Down, fingerId, position}); }
  void Move(double time, int fingerId, Vector2 position) { Add({time, ScriptedTouch::Kind::Move, fingerId, position}); }
  void Up(double time, int fingerId) { Add({time, ScriptedTouch::Kind::Up, fingerId, {}}); }
  void Cancel(double time, int fingerId) { Add({time, ScriptedTouch::Kind::Cancel, fingerId, {}}); }
  /// Feeds every event due by `now` into Input; returns how many were fed.
  std::size_t FeedDue(double now);
  /// Events not fed yet.
  std::size_t pendingCount() const { return _events.size() - _next; }
  void Clear();

 private:
  std::vector<ScriptedTouch> _events;  // sorted by time; [0, _next) already fed
  std::size_t _next = 0;
};
