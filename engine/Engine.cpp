#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "engine/physics/PhysicsWorld.h"
#include "engine/VisibilitySystem.h"
#include "platform/Input.h"
#include "platform/Screen.h"

namespace {
Engine* g_current = nullptr;
std::uint64_t g_engines = 0;
}

Engine::Engine(EngineConfig config, std::unique_ptr<Clock> clock, std::unique_ptr<Backend> backend)
    : _config(config), _clock(std::move(clock)), _backend(std::move(backend)) {
  if (!_clock) {
    auto manual = std::make_unique<ManualClock>();
    _manualClock = manual.get();
    _clock = std::move(manual);
  }
  _previous = g_current;
  g_current = this;
  _instanceId = ++g_engines;
  _times.fixedDeltaTime = config.fixedStep;
  Screen::SetSize(config.screenWidth, config.screenHeight);
  Input::Reset();
  _physics = std::make_unique<PhysicsWorld>();
  _visibility = std::make_unique<VisibilitySystem>();
  _scene = std::make_unique<Scene>();
  _lastClock = _clock->Now();
  _times.realTime = 0;
}

Engine::~Engine() {
  _routines.DestroyAll();
  _timers.DestroyAll();
  _systems.clear();
  _scene.reset();
  _visibility.reset();
  _physics.reset();
  Input::Reset();
  // Engines nest (a test may make one inside another); the innermost is the current one.
  if (g_current == this) g_current = _previous;
}

Engine& Engine::Current() {
  assert(g_current && "no engine is running");
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::SetPhysicsTiming(bool on) {
  _timePhysics = on;
  _physicsSeconds = 0;
}

void Engine::AddSystem(Phase phase, std::function<void()> fn) { _systems.emplace_back(phase, std::move(fn)); }

void Engine::RunSystems(Phase phase) {
  for (std::size_t i = 0; i < _systems.size(); ++i)
    if (_systems[i].first == phase) _systems[i].second();
}

bool Engine::Step(double dt) {
  if (_manualClock) _manualClock->Advance(dt);
  return RunFrame();
}

bool Engine::RunFrame() {
  // 1. Platform events. While the app is in the background the loop stands still.
  Enter(FrameStep::Events);
  if (_backend && !_backend->PollEvents()) _quit = true;
  double now = _clock->Now();
  if (_backend && _backend->IsPaused()) {
    _lastClock = now;
    Enter(FrameStep::Done);
    return !_quit;
  }
  Input::BeginFrame();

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
  // 5. Frame hooks.
  Enter(FrameStep::FrameHooks);
  RunSystems(Phase::BeforeFrame);
  RunFrameHooks();
  RunSystems(Phase::AfterFrame);
  // 6. Web transfers; timed waits that are due.
  Enter(FrameStep::Transfers);
  RunSystems(Phase::Transfers);
  _timers.RunDue(_clock->Now());
  // 7. Frame routines.
  Enter(FrameStep::Routines);
  _routines.ResumeDue(_times.frameCount, _times.time, _clock->Now());
  // 8. Visibility.
  Enter(FrameStep::Visibility);
  _visibility->Update();
  _scene->CollectRemoved();
  // 9. Draw.
  Enter(FrameStep::Draw);
  RunSystems(Phase::BeforeDraw);
  if (_backend) _backend->Draw();
  Enter(FrameStep::Done);
  return !_quit;
}

void Engine::RunFirstFrames() {
  auto& comps = _scene->components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i];
    if (!c || c->_hadFirstFrame || !c->_created || !c->isActiveAndEnabled()) continue;
    c->_hadFirstFrame = true;
    c->OnFirstFrame();
  }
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
    auto& comps = _scene->components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i];
      if (c && c->_hadFirstFrame && c->isActiveAndEnabled()) c->OnPhysicsStep();
    }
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

void Engine::RunFrameHooks() {
  auto& comps = _scene->components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i];
    if (c && c->_hadFirstFrame && c->isActiveAndEnabled()) c->OnFrame();
  }
}
