#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

#include "engine/InputQueue.h"
#include "engine/RunTape.h"
#include "engine/VisibilitySystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/SocialSession.h"
#include "engine/services/VideoAdStandIn.h"
#include "engine/services/WebTransfers.h"
#include "engine/ui/KeyCommands.h"
#include "engine/ui/UiSystem.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"

// Each thread runs its own engines; nothing here is shared between threads.
constinit thread_local Engine* Engine::t_current = nullptr;

// The class-wide state is read many times a frame: the table of the current engine's scene is
// kept at hand whenever the current engine or its scene changes.
void Engine::MakeCurrent(Engine* engine) {
  t_current = engine;
  Scene* scene = engine ? engine->sceneIfMade() : nullptr;
  SceneStatics::t_sceneTable = scene ? &scene->statics() : nullptr;
}

Engine::Using::Using(Engine& engine) : _engine(&engine), _previous(t_current) { MakeCurrent(&engine); }

Engine::Using::~Using() {
  // An engine made meanwhile stays the latest.
  if (t_current == _engine) MakeCurrent(_previous);
}

AudioOutput*& Engine::ThreadAudioOutput() {
  thread_local AudioOutput* output = nullptr;
  return output;
}

Engine::Engine(EngineConfig config, std::unique_ptr<Clock> clock, std::unique_ptr<Backend> backend)
    : _config(config), _clock(std::move(clock)), _backend(std::move(backend)) {
  if (!_clock) {
    auto manual = std::make_unique<ManualClock>();
    _manualClock = manual.get();
    _clock = std::move(manual);
  }
  _previous = t_current;
  MakeCurrent(this);
  _times.fixedDeltaTime = config.fixedStep;
  _streaks.reserve(32);
  _audioOutput = ThreadAudioOutput();
  SetScreenSize(config.screenWidth, config.screenHeight);
  _input = std::make_unique<InputQueue>();
  _physics = std::make_unique<PhysicsWorld>();
  _visibility = std::make_unique<VisibilitySystem>();
  _ui = std::make_unique<UiSystem>();
  _keys = std::make_unique<KeyCommands>();
  _web = std::make_unique<WebTransfers>();
  _ads = std::make_unique<VideoAdStandIn>();
  _social = std::make_unique<SocialSession>();
  _scene = std::make_unique<Scene>(*this);
  _sceneAlive = true;
  if (t_current == this) MakeCurrent(this);
  if (_backend) _backend->AttachTo(*this);
  _lastClock = _clock->Now();
  _times.realTime = 0;
}

Engine::~Engine() {
  _routines.DestroyAll();
  _timers.DestroyAll();
  // The scene goes first: its components leave the services they joined (and still reach the
  // class-wide state of the scene while they do).
  _scene->Clear();
  _sceneAlive = false;
  if (t_current == this) MakeCurrent(this);
  _scene.reset();
  _social.reset();
  _ads.reset();
  _web.reset();
  _keys.reset();
  _ui.reset();
  _visibility.reset();
  _physics.reset();
  _input.reset();
  // Engines nest (a test may make one inside another); the innermost is the current one. An
  // engine may also end before a later one (a test replacing its scene): it leaves the chain
  // wherever it is, so no engine is ever left pointing at it.
  if (t_current == this) {
    MakeCurrent(_previous);
  } else {
    for (Engine* e = t_current; e; e = e->_previous)
      if (e->_previous == this) {
        e->_previous = _previous;
        break;
      }
  }
}

Engine::Streak& Engine::StreakOf(const AudioClip& clip) {
  for (auto& [c, streak] : _streaks)
    if (c == &clip) return streak;
  return _streaks.emplace_back(&clip, Streak{}).second;
}

void Engine::SetScreenSize(int width, int height) {
  if (width > 0 && height > 0) {
    _screenWidth = width;
    _screenHeight = height;
  }
}

void Engine::SetPhysicsTiming(bool on) {
  _timePhysics = on;
  _physicsSeconds = 0;
}

Clock& Engine::clock() { return _tape ? static_cast<Clock&>(*_tape) : *_clock; }

void Engine::SetRunTape(RunTape* tape) {
  _tape = tape;
  if (_tape) _tape->Attach(_clock.get());
  _lastClock = clock().Now();
}

bool Engine::Step(double dt) {
  if (_manualClock) _manualClock->Advance(dt);
  return RunFrame();
}

bool Engine::RunFrame() {
  Using current(*this);
  // 1. Platform events. While the app is in the background the loop stands still.
  Enter(FrameStep::Events);
  if (_backend && !_backend->PollEvents()) RequestQuit();
  if (_tape) _tape->BeginFrame();
  double now = clock().Now();
  bool paused = _backend && _backend->IsPaused();
  if (_tape) paused = _tape->Paused(paused);
  if (paused) {
    // Going to the background: a phone may end the process there without another word.
    if (!_wasPaused && !_quit) NotifySuspending();
    _wasPaused = true;
    _lastClock = now;
    Enter(FrameStep::Done);
    return !_quit;
  }
  _wasPaused = false;
  if (_tape) {
    _input->ThroughTape(*_tape);
    _keys->ThroughTape(*_tape);
  }
  _input->BeginFrame();

  // 2. Clocks.
  double real = std::max(0.0, now - _lastClock);
  _lastClock = now;
  float capped = static_cast<float>(std::min(real, static_cast<double>(_config.maxFrameTime)));
  _times.unscaledDeltaTime = capped;
  _times.deltaTime = capped * _times.timeScale;
  _times.time += _times.deltaTime;
  _times.realTime += real;
  ++_times.frameCount;

  // 3. First frames, after every OnCreated of the scene.
  Enter(FrameStep::FirstFrames);
  RunFirstFrames();
  // 4. Fixed steps.
  RunFixedSteps();
  // 5. Interface touches (presses, drags, releases), keys (presses of the controls a finger
  //    would tap), the ad stand-in (fills, countdowns, outcomes), then the frame hooks.
  Enter(FrameStep::FrameHooks);
  _ui->Dispatch();
  _keys->Dispatch();
  _ads->Update();
  RunFrameHooks();
  // 6. Web transfers; timed waits that are due.
  Enter(FrameStep::Transfers);
  _web->Poll();
  _timers.RunDue(clock().Now());
  // 7. Frame routines.
  Enter(FrameStep::Routines);
  _routines.ResumeDue(_times.frameCount, _times.time, clock().Now());
  // 8. Visibility.
  Enter(FrameStep::Visibility);
  _visibility->Update();
  CollectRemoved();
  // 9. Draw.
  Enter(FrameStep::Draw);
  if (_backend) _backend->Draw(*this);
  Enter(FrameStep::Done);
  return !_quit;
}

void Engine::Join(RunList& list, Component* c) {
  auto at = std::upper_bound(list.items.begin(), list.items.end(), c->_order,
                             [](std::uint64_t order, const Component* e) { return order < e->_order; });
  const auto index = static_cast<std::size_t>(at - list.items.begin());
  list.items.insert(at, c);
  // Before the one being called: not visited in this pass (as a walk of the scene has passed it).
  if (list.running && index < list.next) ++list.next;
}

void Engine::NoteMayRun(Component& c) {
  if (c._removed || !c._object || !c._enabled || !c._object->activeInHierarchy()) return;
  if (!c._hadFirstFrame) {
    if (!c._created || c._inFirstFrames) return;
    c._inFirstFrames = true;
    // A component placed before the one having its first frame waits for the next pass.
    if (_firstFrames.running && _firstFrames.next > 0 && c._order < _firstFrames.items[_firstFrames.next - 1]->_order)
      _laterFirstFrames.push_back(&c);
    else
      Join(_firstFrames, &c);
    return;
  }
  // Re-simulating a score: presentation-only components never run their hooks.
  if (_config.scoreOnly && c.presentationOnly()) return;
  if (!c._noFrameHook && !c._inFrameHooks) {
    c._inFrameHooks = true;
    Join(_frameHooks, &c);
  }
  if (!c._noPhysicsHook && !c._inPhysicsHooks) {
    c._inPhysicsHooks = true;
    Join(_physicsHooks, &c);
  }
}

void Engine::RunFirstFrames() {
  RunList& list = _firstFrames;
  if (list.items.empty()) return;
  list.running = true;
  // Components made or readied by a first-frame hook after this one join the list and are seen
  // in this pass.
  for (list.next = 0; list.next < list.items.size();) {
    Component* c = list.items[list.next++];
    c->_inFirstFrames = false;
    if (c->_removed || c->_hadFirstFrame || !c->_created || !c->isActiveAndEnabled()) continue;
    c->_hadFirstFrame = true;
    NoteMayRun(*c);
    c->OnFirstFrame();
  }
  list.running = false;
  list.items.clear();
  if (!_laterFirstFrames.empty()) {
    for (Component* c : _laterFirstFrames) Join(list, c);
    _laterFirstFrames.clear();
  }
}

template <typename Has, typename Call>
void Engine::RunHooks(RunList& list, bool Component::*member, Has has, Call call) {
  list.running = true;
  for (list.next = 0; list.next < list.items.size();) {
    Component* c = list.items[list.next];
    // isActiveAndEnabled(), read in place: this runs for every hook of every frame.
    if (c->_removed || !has(c) || !c->_enabled || !c->_object || !c->_object->activeInHierarchy()) {
      // Not ready any more: it joins again when it is.
      c->*member = false;
      list.items.erase(list.items.begin() + static_cast<std::ptrdiff_t>(list.next));
      continue;
    }
    ++list.next;
    call(c);
  }
  list.running = false;
}

void Engine::CollectRemoved() {
  // Most frames remove nothing: then the lists are not walked.
  if (_scene->hasRemoved()) _scene->CollectRemoved();
}

void Engine::ForgetRemoved() {
  auto removed = [](const Component* c) { return c->_removed; };
  std::erase_if(_firstFrames.items, removed);
  std::erase_if(_laterFirstFrames, removed);
  std::erase_if(_frameHooks.items, removed);
  std::erase_if(_physicsHooks.items, removed);
}

void Engine::RunFixedSteps() {
  float step = _times.fixedDeltaTime;
  if (step <= 0) return;
  _accumulator += _times.deltaTime;
  // A little tolerance so that frames of exactly n steps run n steps despite rounding.
  while (_accumulator >= step - 1e-6) {
    _accumulator -= step;
    _times.inFixedStep = true;
    Enter(FrameStep::PhysicsHooks);
    RunHooks(
        _physicsHooks, &Component::_inPhysicsHooks, [](const Component* c) { return !c->_noPhysicsHook; },
        [](Component* c) { c->OnPhysicsStep(); });
    Enter(FrameStep::PhysicsWorld);
    if (_timePhysics) {
      auto start = std::chrono::steady_clock::now();
      _physics->Step(step);
      _physicsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
      _physics->Step(step);
    }
    Enter(FrameStep::Triggers);
    _physics->DispatchTriggers();
    _times.inFixedStep = false;
  }
  if (_accumulator < 0) _accumulator = 0;
  _alpha = static_cast<float>(std::clamp(_accumulator / step, 0.0, 1.0));
}

void Engine::RequestQuit() {
  if (_quit) return;
  _quit = true;
  NotifySuspending();
}

void Engine::NotifySuspending() {
  auto& comps = _scene->components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i];
    if (c && c->_hadFirstFrame && c->isActiveAndEnabled()) c->OnAppSuspending();
  }
}

void Engine::RunFrameHooks() {
  RunHooks(
      _frameHooks, &Component::_inFrameHooks, [](const Component* c) { return !c->_noFrameHook; },
      [](Component* c) { c->OnFrame(); });
}
