#include "app/sim/SimBot.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/sim/AdObserver.h"
#include "app/sim/GameTracer.h"
#include "app/sim/InterfaceTargets.h"
#include "app/sim/TapGesture.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/GameManager.h"
#include "platform/InterfaceToolkit.h"
#include "ui/InterfaceManager.h"

namespace {
/// How long a person takes to react to a new screen, seconds.
constexpr double kReaction = 0.45;
/// Frames from the finger going down to its release: down, two moves, up.
constexpr int kDragFrames = 3;
/// A throw is made only when it beats waiting by this much.
constexpr float kThrowMargin = 0.03f;
/// Centres of the drag, screen fractions, tried in order until one keeps clear of controls.
constexpr std::array<Vector2, 4> kDragCentres{{{0.5f, 0.45f}, {0.5f, 0.35f}, {0.35f, 0.45f}, {0.65f, 0.45f}}};
}  // namespace

SimBot::SimBot(Engine& engine, HeadlessBackend& backend, GameTracer* tracer, BotLimits limits)
    : _engine(engine),
      _backend(backend),
      _tracer(tracer),
      _limits(limits),
      _aimState(limits.seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull),
      _frame(1.0 / backend.settings().framesPerSecond) {
  // From the decision to the force: the drag's frames, then the release is read in the hooks of
  // its frame and the force acts in the next frame's first physics step.
  _planner.lag = static_cast<float>((kDragFrames + 1.5) * _frame);
  _planner.cooldown = static_cast<float>(7 * _frame);
  _lag = _planner.lag;
}

float SimBot::AimError() {
  // splitmix64: the same on every platform, apart from the game's own random sources.
  std::uint64_t z = (_aimState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  const double u = static_cast<double>(z >> 11) / 9007199254740992.0;  // [0, 1)
  return static_cast<float>(1 + _limits.aimNoise * (2 * u - 1));
}

void SimBot::Look(double now) {
  std::pair<double, ShaftView> look;
  if (!_seen.empty() && _seen.size() > static_cast<std::size_t>(_limits.reaction / _frame) + 2) {
    look = std::move(_seen.front());  // reuse the oldest one's storage
    _seen.pop_front();
  }
  look.first = now;
  if (_reader.Read(look.second, _limits.screenOnly)) _seen.push_back(std::move(look));
}

const ShaftView* SimBot::Seen(double now) {
  const ShaftView* best = nullptr;
  double at = 0;
  for (const auto& [t, view] : _seen) {
    if (t > now - _limits.reaction + 1e-9) break;
    best = &view;
    at = t;
  }
  if (!best || at + 1e-9 < _throwSeenFrom) return nullptr;
  // The throw planned now acts after the finger's lag, counted from what is seen.
  _planner.lag = _lag + static_cast<float>(now - at);
  return best;
}

void SimBot::AfterFrame() {
  ++_frames;
  const double now = _backend.clock().Now();
  const GameState state = GameManager::GameState();
  if (state != _lastState) {
    _lastState = state;
    _stateSince = now;
    if (state == GameState::Dead) _seen.clear();
  }
  // A late eye looks at every frame, busy or not; it acts on what it saw the reaction ago.
  if (!_limits.Exact() && state != GameState::Dead) Look(now);
  if (now + 1e-9 < _busyUntil) return;
  if (state == GameState::Dead)
    AfterDeath(now);
  else
    Play(now);
}

void SimBot::Play(double now) {
  // A page over the game takes the touches; the bot never opens one, but a script might.
  if (InterfaceManager::IsOnInterface() || AdObserver::IsShowing()) return;
  const ShaftView* seen = &_view;
  if (_limits.Exact()) {
    if (!_reader.Read(_view)) return;
  } else if (!(seen = Seen(now))) {
    return;
  }
  const ShaftView& view = *seen;
  const bool started = view.state == GameState::Playing;
  // Look at a fresh run for a moment before the first throw, as a person would.
  if (!started && now - _stateSince < kReaction) return;
  // Planning every other frame is enough for a finger that needs several frames anyway.
  if (started && (_frames & 1) != 0) return;

  PlannedThrow best = _planner.BestThrow(view);
  const float wait = _planner.CostOfWaiting(view);
  if (started && best.cost + kThrowMargin >= wait) return;

  // The swipe in screen fractions points where the light goes; the finger moves the other way.
  const Vector2 screen{static_cast<float>(_engine.screenWidth()), static_cast<float>(_engine.screenHeight())};
  const float aim = _limits.aimNoise > 0 ? AimError() : 1.0f;
  const Vector2 half = best.direction * (best.swipe * 0.5f * aim);
  for (Vector2 centre : kDragCentres) {
    const Vector2 start = Vector2::Scale(centre + half, screen), end = Vector2::Scale(centre - half, screen);
    if (Ui::IsPointerOverInteractable(start) || Ui::IsPointerOverInteractable(end)) continue;
    Drag(start, end);
    return;
  }
}

void SimBot::Drag(Vector2 start, Vector2 end) {
  TouchScript& touches = _backend.touches();
  const double fps = _backend.settings().framesPerSecond;
  const auto frame = static_cast<double>(_engine.times().frameCount);
  touches.Down((frame + 1) / fps, Finger, start);
  touches.Move((frame + 2) / fps, Finger, start + (end - start) * 0.5f);
  touches.Move((frame + 3) / fps, Finger, end);
  touches.Up((frame + 4) / fps, Finger);
  // The next look waits until the force has acted (the release frame may run no physics step),
  // and a late eye until it has seen that.
  _busyUntil = (frame + 7) / fps;
  _throwSeenFrom = _busyUntil;
  ++_throws;
}

bool SimBot::Tap(double now, const std::string& target) {
  GameObject* control = InterfaceTargets::Find(target);
  if (!control || !InterfaceTargets::Reachable(*control)) return false;
  const double fps = _backend.settings().framesPerSecond;
  const auto frame = _engine.times().frameCount;
  TapTarget(_backend.touches(), _tracer, target, Finger, static_cast<double>(frame + 1) / fps,
            static_cast<double>(frame + 3) / fps, frame + 1, "bot");
  // Wait for the screen to answer before tapping again.
  _busyUntil = now + kReaction;
  ++_taps;
  return true;
}

void SimBot::AfterDeath(double now) {
  if (AdObserver::IsShowing() || now - _stateSince < kReaction) return;
  // A second chance is worth a rewarded ad; otherwise a new run.
  if (Tap(now, "watch-ad")) return;
  Tap(now, "restart");
}
