#include "engine/RoutineScheduler.h"

#include <algorithm>

#include "engine/Engine.h"
#include "platform/GameObject.h"

namespace {
// The routine being resumed right now; awaiters record their wait on its promise.
Routine::promise_type& PromiseOf(Routine::Handle h) { return h.promise(); }
}  // namespace

RoutineScheduler::RoutineScheduler() {
  _slots.reserve(256);
  _free.reserve(256);
}
RoutineScheduler::~RoutineScheduler() { DestroyAll(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  std::uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(_slots.size());
    _slots.emplace_back();
  }
  Slot& s = _slots[index];
  s.handle = h;
  s.owner = &owner;
  h.promise().engine = &owner.engine();
  s.active = true;
  s.stopped = false;
  ++_running;
  RoutineHandle result{index, s.generation};
  Resume(index);  // the first step runs inside the start call
  return result;
}

void RoutineScheduler::Resume(std::uint32_t index) {
  {
    Slot& s = _slots[index];
    s.executing = true;
    PromiseOf(s.handle).wait = WaitKind::None;
  }
  Routine::Handle h = _slots[index].handle;
  h.resume();
  // The slot vector may have grown while the routine ran.
  Slot& s = _slots[index];
  s.executing = false;
  if (s.stopped || h.done()) Free(index);
}

void RoutineScheduler::Free(std::uint32_t index) {
  Slot& s = _slots[index];
  if (!s.active) return;
  Routine::Handle h = s.handle;
  s.handle = nullptr;
  s.owner = nullptr;
  s.active = false;
  s.stopped = false;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  --_running;
  _free.push_back(index);
  if (h) h.destroy();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!handle || handle.slot >= _slots.size()) return;
  Slot& s = _slots[handle.slot];
  if (!s.active || s.generation != handle.generation) return;
  if (s.executing) {
    s.stopped = true;  // freed when the running step suspends
  } else {
    Free(handle.slot);
  }
}

void RoutineScheduler::StopAllOf(const Component& owner) {
  for (std::uint32_t i = 0; i < _slots.size(); ++i) {
    Slot& s = _slots[i];
    if (!s.active || s.owner != &owner) continue;
    if (s.executing)
      s.stopped = true;
    else
      Free(i);
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (!handle || handle.slot >= _slots.size()) return false;
  const Slot& s = _slots[handle.slot];
  return s.active && !s.stopped && s.generation == handle.generation;
}

void RoutineScheduler::ResumeDue(std::uint64_t frame, double gameTime, double realTime) {
  // Routines started during this pass wait at least until the next frame (waitFrame == frame).
  for (std::uint32_t i = 0; i < _slots.size(); ++i) {
    Slot& s = _slots[i];
    if (!s.active || s.executing || s.stopped) continue;
    auto& p = PromiseOf(s.handle);
    if (p.waitFrame >= frame) continue;
    bool due = false;
    switch (p.wait) {
      case WaitKind::None:
      case WaitKind::NextFrame: due = true; break;
      case WaitKind::ScaledSeconds: due = gameTime >= p.wakeTime; break;
      case WaitKind::RealSeconds: due = realTime >= p.wakeTime; break;
      case WaitKind::Request: due = p.operation == nullptr || p.operation->IsDone(); break;
    }
    if (due) Resume(i);
  }
}

void RoutineScheduler::DestroyAll() {
  for (std::uint32_t i = 0; i < _slots.size(); ++i)
    if (_slots[i].active && !_slots[i].executing) Free(i);
}

// Awaiters: record what the routine waits for on its promise.
void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::NextFrame;
  p.waitFrame = p.engine->times().frameCount;
}
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::ScaledSeconds;
  p.waitFrame = p.engine->times().frameCount;
  p.wakeTime = p.engine->times().time + seconds;
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::RealSeconds;
  p.waitFrame = p.engine->times().frameCount;
  p.wakeTime = p.engine->clock().Now() + seconds;
}
void WaitUntilDone::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::Request;
  p.waitFrame = p.engine->times().frameCount;
  p.operation = &operation;
}

// Timed waits.
void Delay::await_suspend(std::coroutine_handle<> h) const noexcept {
  // A timed task belongs to no component: it runs on the engine of the thread that started it.
  Engine& e = Engine::Current();
  e.timers().Add(e.clock().Now() + static_cast<double>(milliseconds) / 1000.0, h);
}

namespace {
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.sequence > b.sequence; }
}  // namespace

TimerQueue::~TimerQueue() { DestroyAll(); }

void TimerQueue::Add(double due, std::coroutine_handle<> h) {
  _timers.push_back({due, _sequence++, h});
  std::push_heap(_timers.begin(), _timers.end(), [](const Timer& a, const Timer& b) { return Later(a, b); });
}

void TimerQueue::RunDue(double realTime) {
  auto cmp = [](const Timer& a, const Timer& b) { return Later(a, b); };
  // A continuation may add timers; only those added before this pass run in it, so that a
  // zero delay waits for the next frame instead of spinning here.
  const std::uint64_t end = _sequence;
  while (!_timers.empty() && _timers.front().due <= realTime && _timers.front().sequence < end) {
    std::pop_heap(_timers.begin(), _timers.end(), cmp);
    auto h = _timers.back().handle;
    _timers.pop_back();
    h.resume();
  }
}

void TimerQueue::DestroyAll() {
  auto timers = std::move(_timers);
  _timers.clear();
  for (auto& t : timers) t.handle.destroy();
}
