#pragma once
// A tap on a named interface control, as a finger makes it: down at the control's centre,
// up two frames later.
#include <cstdint>
#include <string>

class GameTracer;
class TouchScript;

struct TapResult {
  /// The control exists in the scene.
  bool found = false;
  /// A finger at its centre would press it now.
  bool reachable = false;
};

/// Queues the touches of a tap on `target`: the finger goes down at `downTime` (seconds of
/// simulated time; the frame `frame`) and up at `upTime`. Writes a "tap" trace line naming who tapped. A
/// target that does not exist is traced and nothing is pressed.
TapResult TapTarget(TouchScript& touches, GameTracer* tracer, const std::string& target, int finger, double downTime,
                    double upTime, std::uint64_t frame, const char* by);
