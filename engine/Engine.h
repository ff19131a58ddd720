#pragma once
// The game loop. Engine::RunFrame is one frame, in order:
//   1. platform events   2. clocks   3. OnFirstFrame   4. fixed steps (OnPhysicsStep, physics,
//   triggers)   5. OnFrame   6. web transfers, due timed waits   7. frame routines
//   8. visibility (OnLeftView)   9. draw
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/FrameClock.h"
#include "engine/FrameProbe.h"
#include "engine/RoutineScheduler.h"
#include "platform/Scene.h"

class PhysicsWorld;
class VisibilitySystem;

/// What drives the engine: a desktop window, or nothing (headless).
class Backend {
 public:
  virtual ~Backend() = default;
  /// Window, focus, quit and touch events. Returns false when the program should quit.
  virtual bool PollEvents() { return true; }
  /// True while the application is in the background: the loop stands still.
  virtual bool IsPaused() const { return false; }
  virtual void Draw() {}
};

struct EngineConfig {
  /// Fixed physics step, seconds.
  float fixedStep = 0.02f;
  /// The longest frame the clocks accept, seconds (a stall is not a jump).
  float maxFrameTime = 1.0f / 3.0f;
  int screenWidth = 1080;
  int screenHeight = 1920;
};

class Engine {
 public:
  /// A clock and a backend; null means a manual clock and no backend (tests).
  explicit Engine(EngineConfig config = {}, std::unique_ptr<Clock> clock = nullptr,
                  std::unique_ptr<Backend> backend = nullptr);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& Current();
  static bool HasCurrent();
  /// Unique per engine made in this process (addresses may be reused).
  std::uint64_t instanceId() const { return _instanceId; }

  Scene& scene() { return *_scene; }
  Clock& clock() { return *_clock; }
  /// The manual clock when the engine was made without a clock, else nullptr.
  ManualClock* manualClock() { return _manualClock; }
  RoutineScheduler& routines() { return _routines; }
  TimerQueue& timers() { return _timers; }
  PhysicsWorld& physics() { return *_physics; }
  VisibilitySystem& visibility() { return *_visibility; }
  Backend* backend() { return _backend.get(); }
  const EngineConfig& config() const { return _config; }

  /// One frame (see the top of this file). Returns false when the backend asks to quit.
  bool RunFrame();
  /// Convenience for tests: advance a manual clock by dt and run one frame.
  bool Step(double dt);
  bool quitRequested() const { return _quit; }
  void RequestQuit() { _quit = true; }

  /// Extra per-frame work run by engine services at fixed points of the frame.
  enum class Phase { BeforeFrame, AfterFrame, Transfers, BeforeDraw };
  void AddSystem(Phase phase, std::function<void()> fn);

  /// The clock values of the current frame, read through Time.
  const FrameTimes& times() const { return _times; }
  FrameTimes& times() { return _times; }

  /// Benchmarks: while on, the wall-clock time of every physics world step (bodies synced, Box2D
  /// stepped, poses written back; not the trigger hooks) is summed. Seconds since switched on.
  void SetPhysicsTiming(bool on);
  double physicsStepSeconds() const { return _physicsSeconds; }
  /// Benchmarks: told of every step of each frame (nullptr: nobody, the default).
  void SetFrameProbe(FrameProbe* probe) { _probe = probe; }
  /// How far this frame has run into the next fixed step, 0 to 1 (the accumulator over the step),
  /// for drawing bodies between their last two physics poses.
  float interpolationAlpha() const { return _alpha; }

 private:
  void RunFirstFrames();
  void RunFixedSteps();
  void RunFrameHooks();
  void RunSystems(Phase phase);
  void Enter(FrameStep step) {
    if (_probe) _probe->Enter(step);
  }

  EngineConfig _config;
  std::unique_ptr<Clock> _clock;
  ManualClock* _manualClock = nullptr;
  std::unique_ptr<Backend> _backend;
  std::unique_ptr<Scene> _scene;
  std::unique_ptr<PhysicsWorld> _physics;
  std::unique_ptr<VisibilitySystem> _visibility;
  RoutineScheduler _routines;
  TimerQueue _timers;
  FrameTimes _times;
  double _lastClock = 0;
  double _accumulator = 0;
  float _alpha = 1;
  bool _quit = false;
  bool _timePhysics = false;
  double _physicsSeconds = 0;
  FrameProbe* _probe = nullptr;
  std::vector<std::pair<Phase, std::function<void()>>> _systems;
  Engine* _previous = nullptr;
  std::uint64_t _instanceId = 0;
};
