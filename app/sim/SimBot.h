#pragma once
// A player that uses only the touch screen: it looks at the shaft, plans a throw, and drags and
// releases a finger over several frames through the headless backend's touch script; after a
// death it waits for the spawn menu and taps restart (or accepts the offer to resume).
#include <cstdint>
#include <deque>
#include <string>

#include "app/sim/ShaftView.h"
#include "app/sim/ThrowPlanner.h"

class GameTracer;
class Engine;
class HeadlessBackend;

/// How far the bot's play is a person's: what it sees, how late, how exactly it throws. The
/// defaults are the bot at its best (every object, at once, exact).
struct BotLimits {
  /// Only what the screen shows (and the hints at its top edge).
  bool screenOnly = false;
  /// Seconds between the world being so and the bot seeing it.
  double reaction = 0;
  /// Each throw's force is scaled by a factor in [1 - aimNoise, 1 + aimNoise].
  double aimNoise = 0;
  /// Seed of the aim's errors.
  std::uint64_t seed = 1;

  bool Exact() const { return !screenOnly && reaction <= 0 && aimNoise <= 0; }
};

class SimBot {
 public:
  /// Finger the bot uses; scripts use 0 as well, so a run is either scripted or played.
  static constexpr int Finger = 0;

  /// Plays the game of `engine`, which `backend` drives.
  SimBot(Engine& engine, HeadlessBackend& backend, GameTracer* tracer, BotLimits limits = {});

  /// After every frame: reads the game and queues the next touches.
  void AfterFrame();

  std::uint64_t throws() const { return _throws; }
  std::uint64_t taps() const { return _taps; }

 private:
  void Play(double now);
  /// Reads this frame's view into the history.
  void Look(double now);
  /// The view to plan with now: the latest one at least the reaction old, and not older than
  /// the bot's last throw's first effect. Null when there is none yet.
  const ShaftView* Seen(double now);
  /// A factor in [1 - aimNoise, 1 + aimNoise] from the bot's own seeded sequence.
  float AimError();
  void AfterDeath(double now);
  /// Drags from start to end (pixels) over the next frames and lifts the finger.
  void Drag(Vector2 start, Vector2 end);
  /// Presses and releases the named control at its centre; false when it cannot be reached.
  bool Tap(double now, const std::string& target);

  Engine& _engine;
  HeadlessBackend& _backend;
  GameTracer* _tracer;
  ShaftViewReader _reader;
  ShaftView _view;
  ThrowPlanner _planner;
  BotLimits _limits;
  /// Views of the last frames, oldest first, with the time each was taken.
  std::deque<std::pair<double, ShaftView>> _seen;
  /// The bot's last throw is in what it sees from then on.
  double _throwSeenFrom = 0;
  float _lag = 0;
  std::uint64_t _aimState = 0;
  double _frame;           ///< seconds per frame
  double _busyUntil = 0;   ///< the finger is in use until then
  double _stateSince = 0;  ///< when the game state last changed
  GameState _lastState = GameState::NotStarted;
  std::uint64_t _throws = 0;
  std::uint64_t _taps = 0;
  std::uint64_t _frames = 0;
};
