#pragma once
// A touch script: timed finger events and taps on named interface controls.
//   {"events":[{"t":0.50,"type":"down","x":540,"y":300},{"t":0.55,"type":"move","x":540,"y":120},
//              {"t":0.80,"type":"up"},{"t":2.0,"type":"tap","target":"restart"}]}
// Times are seconds of simulated time; positions are pixels from the bottom-left.
#include <string>
#include <vector>

struct SimScriptEvent {
  enum class Kind { Down, Move, Up, Cancel, Tap };
  double t = 0;
  Kind kind = Kind::Down;
  /// Finger for down/move/up/cancel ("finger", default 0).
  int finger = 0;
  /// Pixels, for down and move.
  float x = 0, y = 0;
  /// The control's name, for tap.
  std::string target;
};

struct SimScript {
  /// In file order; equal times keep that order.
  std::vector<SimScriptEvent> events;
};

/// Parses script text. False with a one-line reason (naming the event's index) on a malformed
/// script: not JSON, no "events" array, unknown type, missing or non-finite numbers, negative
/// times, a tap without a target.
bool ParseSimScript(const std::string& text, SimScript& out, std::string& error);
/// Reads and parses a script file.
bool LoadSimScript(const std::string& path, SimScript& out, std::string& error);
