#pragma once
#include <coroutine>
#include <cstdint>
#include <vector>

#include "platform/FrameScheduler.h"

/// Owns the frames of every running frame routine, in slots reused through a free list.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAllOf(const Component& owner);
  bool IsRunning(RoutineHandle handle) const;
  /// Resumes every routine whose wait is over (step 7 of a frame).
  void ResumeDue(std::uint64_t frame, double gameTime, double realTime);
  void DestroyAll();
  std::size_t runningCount() const { return _running; }

 private:
  struct Slot {
    Routine::Handle handle = nullptr;
    Component* owner = nullptr;
    std::uint32_t generation = 1;
    bool active = false;
    bool executing = false;
    bool stopped = false;
  };
  void Resume(std::uint32_t index);
  void Free(std::uint32_t index);
  std::vector<Slot> _slots;
  std::vector<std::uint32_t> _free;
  std::size_t _running = 0;
};

/// Wall-clock timers of timed waits; continuations run on the main thread (step 6 of a frame).
class TimerQueue {
 public:
  // Room for the waits of a busy game, so that a wait started in play does not grow the heap.
  TimerQueue() { _timers.reserve(64); }
  ~TimerQueue();
  void Add(double dueRealTime, std::coroutine_handle<> h);
  void RunDue(double realTime);
  void DestroyAll();
  std::size_t pendingCount() const { return _timers.size(); }

 private:
  struct Timer {
    double due;
    std::uint64_t sequence;
    std::coroutine_handle<> handle;
  };
  std::vector<Timer> _timers;  // a binary heap, earliest first
  std::uint64_t _sequence = 0;
};
