#pragma once
// The game loop. Engine::RunFrame is one frame, in order:
//   1. platform events, touches   2. clocks   3. OnFirstFrame   4. fixed steps (OnPhysicsStep,
//   physics, triggers)   5. interface touches, keys, ad stand-in, OnFrame   6. web transfers, due
//   timed waits   7. frame routines   8. visibility (OnLeftView)   9. draw
// The Engine owns every engine service and everything a run changes; engines side by side (one
// per thread) share nothing mutable. The static facades of platform/ reach the calling thread's
// engine (Engine::Current), components their own (Component::engine).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/FrameClock.h"
#include "engine/FrameProbe.h"
#include "engine/RoutineScheduler.h"
#include "platform/Scene.h"

class AudioOutput;
struct AudioClip;
class InputQueue;
class PostProcessVolume;
class KeyCommands;
class PhysicsWorld;
class RunTape;
struct SocialSession;
class UiSystem;
class VideoAdStandIn;
class VisibilitySystem;
class WebTransfers;

class Engine;

/// What drives the engine: a desktop window, or nothing (headless).
class Backend {
 public:
  virtual ~Backend() = default;
  /// The engine that owns this backend, told once it is made: events go to its queues and its
  /// screen, whichever engine the thread runs at the time.
  virtual void AttachTo(Engine& /*engine*/) {}
  /// Window, focus, quit and touch events. Returns false when the program should quit.
  virtual bool PollEvents() { return true; }
  /// True while the application is in the background: the loop stands still.
  virtual bool IsPaused() const { return false; }
  /// Draws the engine's scene (the engine running the frame).
  virtual void Draw(Engine& /*engine*/) {}
  /// A backend that only shows a recorded run (its input is the record's): whether the viewer
  /// asked to leave (a tap, Esc).
  virtual bool LeaveRequested() const { return false; }
  /// ... and whether its frames are drawn (a run behind its clock catches up undrawn).
  virtual void SetDrawing(bool drawing) { (void)drawing; }
};

struct EngineConfig {
  /// Fixed physics step, seconds.
  float fixedStep = 0.02f;
  /// The longest frame the clocks accept, seconds (a stall is not a jump).
  float maxFrameTime = 1.0f / 3.0f;
  int screenWidth = 1080;
  int screenHeight = 1920;
  /// Only what can change the score runs (re-simulating a run to check its score): the hooks of
  /// presentation-only components are not called (nor their answers to the game's events,
  /// Component::presented), and visibility looks only at drawings whose
  /// object has a component that hears OnLeftView. Every other step runs as in play.
  bool scoreOnly = false;
};

class Engine {
 public:
  /// A clock and a backend; null means a manual clock and no backend (tests).
  explicit Engine(EngineConfig config = {}, std::unique_ptr<Clock> clock = nullptr,
                  std::unique_ptr<Backend> backend = nullptr);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  /// The engine of the calling thread: the one made last on it and still alive, or the one
  /// running a frame on it.
  static Engine& Current() {
    assert(t_current && "no engine is running");
    return *t_current;
  }
  static bool HasCurrent() { return t_current != nullptr; }
  /// Makes an engine the thread's current one while it lives (the class-wide facades reach its
  /// scene), then the one before again, as a frame does.
  class Using {
   public:
    explicit Using(Engine& engine);
    ~Using();
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;

   private:
    Engine* _engine;
    Engine* _previous;
  };

  Scene& scene() { return *_scene; }
  /// Null while the scene is not made yet or is being torn down.
  Scene* sceneIfMade() { return _sceneAlive ? _scene.get() : nullptr; }
  /// The time of this engine: its clock, or the run tape's while one is attached.
  Clock& clock();
  /// The manual clock when the engine was made without a clock, else nullptr.
  ManualClock* manualClock() { return _manualClock; }
  RoutineScheduler& routines() { return _routines; }
  TimerQueue& timers() { return _timers; }
  PhysicsWorld& physics() { return *_physics; }
  VisibilitySystem& visibility() { return *_visibility; }
  InputQueue& input() { return *_input; }
  UiSystem& ui() { return *_ui; }
  KeyCommands& keys() { return *_keys; }
  WebTransfers& web() { return *_web; }
  VideoAdStandIn& ads() { return *_ads; }
  SocialSession& social() { return *_social; }
  Backend* backend() { return _backend.get(); }
  const EngineConfig& config() const { return _config; }

  /// Where this engine's sounds go; null is silence. Starts as the thread's default output
  /// (Audio::SetOutput with no engine on the thread), since a backend may open it first.
  AudioOutput* audioOutput() const { return _audioOutput; }
  void SetAudioOutput(AudioOutput* output) { _audioOutput = output; }
  /// The output engines made on this thread start with.
  static AudioOutput*& ThreadAudioOutput();
  /// Where a clip's streak stands in this engine (see AudioClip::streakWindow).
  struct Streak {
    double last = 0;
    std::size_t length = 0;
  };
  Streak& StreakOf(const AudioClip& clip);

  /// The screen in pixels (the backend sets it whenever the drawable size changes).
  int screenWidth() const { return _screenWidth; }
  int screenHeight() const { return _screenHeight; }
  void SetScreenSize(int width, int height);

  /// The post-processing volumes of the scene, the first attached first.
  std::vector<PostProcessVolume*>& postProcessVolumes() { return _postProcessVolumes; }

  /// `c` may have become ready to run: it was created, enabled or its object activated, or it
  /// had its first frame. It joins the lists the frame visits (its first frame, its hooks) if it
  /// is ready now; a frame visits only these, never the whole scene, and drops one that is no
  /// longer ready when it comes to it.
  void NoteMayRun(Component& c);
  /// Removed components leave the lists the frame visits; the scene calls this before it destroys
  /// them, so that no list keeps a pointer to a destroyed component.
  void ForgetRemoved();

  /// One frame (see the top of this file). Returns false when the backend asks to quit.
  bool RunFrame();
  /// Convenience for tests: advance a manual clock by dt and run one frame.
  bool Step(double dt);
  bool quitRequested() const { return _quit; }
  /// Ends the loop after this frame; components hear OnAppSuspending once, now.
  void RequestQuit();

  /// The clock values of the current frame, read through Time.
  const FrameTimes& times() const { return _times; }
  FrameTimes& times() { return _times; }

  /// Records every frame's outside input on `tape`, or plays it from there (nullptr: off). The
  /// tape outlives its use; attach it before the scene is built.
  void SetRunTape(RunTape* tape);
  RunTape* runTape() { return _tape; }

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
  /// The calling thread's engine (see Current), read by every class-wide facade.
  static constinit thread_local Engine* t_current;
  static void MakeCurrent(Engine* engine);
  void RunFirstFrames();
  void CollectRemoved();
  void RunFixedSteps();
  void RunFrameHooks();
  /// Components that were ready for one kind of call when they joined, in scene order (each
  /// component's place in the scene, `Component::_order`). A pass visits them in that order, as
  /// a walk of the scene would: one that joins during a pass is visited in it if it comes after
  /// the one being called, and not if it comes before.
  struct RunList {
    std::vector<Component*> items;
    std::size_t next = 0;  ///< during a pass: the index of the next one to visit
    bool running = false;
  };
  /// Puts `c` at its place in `list` (the caller checked that it is not there yet).
  static void Join(RunList& list, Component* c);
  template <typename Has, typename Call>
  void RunHooks(RunList& list, bool Component::*member, Has has, Call call);
  void NotifySuspending();
  void Enter(FrameStep step) {
    if (_probe) _probe->Enter(step);
  }

  EngineConfig _config;
  std::unique_ptr<Clock> _clock;
  ManualClock* _manualClock = nullptr;
  RunTape* _tape = nullptr;
  std::unique_ptr<Backend> _backend;
  // Services first: the scene's components reach them while they are made and destroyed.
  std::unique_ptr<InputQueue> _input;
  std::unique_ptr<PhysicsWorld> _physics;
  std::unique_ptr<VisibilitySystem> _visibility;
  std::unique_ptr<UiSystem> _ui;
  std::unique_ptr<KeyCommands> _keys;
  std::unique_ptr<WebTransfers> _web;
  std::unique_ptr<VideoAdStandIn> _ads;
  std::unique_ptr<SocialSession> _social;
  std::unique_ptr<Scene> _scene;
  RoutineScheduler _routines;
  TimerQueue _timers;
  FrameTimes _times;
  double _lastClock = 0;
  double _accumulator = 0;
  float _alpha = 1;
  bool _quit = false;
  bool _wasPaused = false;
  bool _timePhysics = false;
  double _physicsSeconds = 0;
  FrameProbe* _probe = nullptr;
  /// Created, active and enabled but not yet had their first frame; those that become ready
  /// during the pass before the one it is at wait for the next frame's pass (`_laterFirstFrames`).
  RunList _firstFrames;
  std::vector<Component*> _laterFirstFrames;
  RunList _frameHooks, _physicsHooks;
  AudioOutput* _audioOutput = nullptr;
  /// A few clips keep a streak (coins): a short list, with room made up front, so that the first
  /// play of one in a run allocates nothing.
  std::vector<std::pair<const AudioClip*, Streak>> _streaks;
  std::vector<PostProcessVolume*> _postProcessVolumes;
  int _screenWidth = 1080;
  int _screenHeight = 1920;
  bool _sceneAlive = false;
  Engine* _previous = nullptr;
};
