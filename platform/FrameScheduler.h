#pragma once
// Frame routines, timed waits and clocks.
//
// A Routine is a coroutine owned by a component: StartRoutine runs its first step inside the call,
// then the engine resumes it once per frame or after a wait. Stopping the owner's routines, or
// deactivating its object, ends it between two steps.
// A TimedTask is a coroutine owned by nobody: it awaits wall-clock Delays whose continuations
// run on the main thread; deactivation does not stop it.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

class Component;
class Engine;

/// Something a routine can wait for, such as a web request.
class PendingOperation {
 public:
  virtual ~PendingOperation() = default;
  virtual bool IsDone() const = 0;
};

/// Refers to one started routine; stays safe to use after the routine has ended.
struct RoutineHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  ///< 0 means "no routine"
  explicit operator bool() const { return generation != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

/// Coroutine frames come from a pool of recycled blocks: a routine started in play reuses the
/// frame of one that ended, so the steady frame loop makes no heap allocation for them.
void* AllocateCoroutineFrame(std::size_t size);
void FreeCoroutineFrame(void* frame, std::size_t size) noexcept;

/// What a suspended routine waits for.
enum class WaitKind : std::uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, Request };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    std::uint64_t waitFrame = 0;  ///< frame in which the wait began
    double wakeTime = 0;          ///< game or real time at which a timed wait ends
    const PendingOperation* operation = nullptr;
    Engine* engine = nullptr;  ///< the engine running the routine (its owner's), set as it starts
    static void* operator new(std::size_t size) { return AllocateCoroutineFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeCoroutineFrame(frame, size); }
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(o._h) { o._h = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_h) _h.destroy();
      _h = o._h;
      o._h = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (_h) _h.destroy();
  }
  /// Hands the coroutine frame over to the scheduler.
  Handle Release() {
    Handle h = _h;
    _h = nullptr;
    return h;
  }

 private:
  Handle _h = nullptr;
};

/// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// co_await WaitSeconds{s}: resume after s seconds of scaled game time.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// co_await WaitRealSeconds{s}: resume after s seconds of unscaled real time.
struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// co_await WaitUntilDone{op}: resume in the first frame in which op reports done.
struct WaitUntilDone {
  const PendingOperation& operation;
  bool await_ready() const noexcept { return operation.IsDone(); }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// A fire-and-forget coroutine that waits on the wall clock (Delay) and web requests.
/// It starts running at once; its frame frees itself at the end, or at engine shutdown.
class TimedTask {
 public:
  struct promise_type {
    static void* operator new(std::size_t size) { return AllocateCoroutineFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeCoroutineFrame(frame, size); }
    TimedTask get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

/// co_await Delay{ms} inside a TimedTask: resume on the main thread after ms milliseconds of
/// wall-clock (real) time.
struct Delay {
  std::int64_t milliseconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const noexcept;
  void await_resume() const noexcept {}
};

/// Frame clocks. All values are in seconds.
class Time {
 public:
  /// Scaled duration of the last frame (capped at 1/3 s before scaling).
  static float deltaTime();
  /// Unscaled duration of the last frame.
  static float unscaledDeltaTime();
  /// Scaled seconds since start.
  static double time();
  /// Unscaled seconds since start.
  static double realtimeSinceStartup();
  /// Length of one fixed physics step. Units are seconds.
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);
  /// Number of frames run so far.
  static std::uint64_t frameCount();
};
