#pragma once
// A player that uses only the touch screen: it looks at the shaft, plans a throw, and drags and
// releases a finger over several frames through the headless backend's touch script; after a
// death it waits for the spawn menu and taps restart (or accepts the offer to resume).
#include <cstdint>
#include <string>

#include "app/sim/ShaftView.h"
#include "app/sim/ThrowPlanner.h"

class GameTracer;
class HeadlessBackend;

class SimBot {
 public:
  /// Finger the bot uses; scripts use 0 as well, so a run is either scripted or played.
  static constexpr int Finger = 0;

  SimBot(HeadlessBackend& backend, GameTracer* tracer);

  /// After every frame: reads the game and queues the next touches.
  void AfterFrame();

  std::uint64_t throws() const { return _throws; }
  std::uint64_t taps() const { return _taps; }

 private:
  void Play(double now);
  void AfterDeath(double now);
  /// Drags from start to end (pixels) over the next frames and lifts the finger.
  void Drag(Vector2 start, Vector2 end);
  /// Presses and releases the named control at its centre; false when it cannot be reached.
  bool Tap(double now, const std::string& target);

  HeadlessBackend& _backend;
  GameTracer* _tracer;
  ShaftViewReader _reader;
  ShaftView _view;
  ThrowPlanner _planner;
  double _frame;           ///< seconds per frame
  double _busyUntil = 0;   ///< the finger is in use until then
  double _stateSince = 0;  ///< when the game state last changed
  GameState _lastState = GameState::NotStarted;
  std::uint64_t _throws = 0;
  std::uint64_t _taps = 0;
  std::uint64_t _frames = 0;
};
