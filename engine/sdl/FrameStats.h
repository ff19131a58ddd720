#pragma once
// The window's frame times, for measuring a player's machine: `flarewisp --frame-stats` prints
// them at exit. A frame's time is the interval from the start of one frame to the start of the
// next (what the player sees, pacing and presentation included); the work is the part spent in
// the engine's frame itself.
#include <cstddef>
#include <string>
#include <vector>

class FrameStats {
 public:
  /// A frame slower than this is a visible hitch at 60 Hz (one refresh plus some slack).
  static constexpr double kSlowFrameMs = 17.5;

  FrameStats();
  /// One frame: its interval and its work, milliseconds.
  void Add(double intervalMs, double workMs);
  std::size_t count() const { return _interval.size(); }
  /// When the first frame was on screen, ms after the program started (its static set-up).
  void SetFirstFrameMs(double ms) { _firstFrameMs = ms; }

  struct Summary {
    double medianMs = 0, p99Ms = 0, maxMs = 0;
    std::size_t slowFrames = 0;  ///< intervals over kSlowFrameMs
    double workMedianMs = 0, workP99Ms = 0;
  };
  Summary Summarize() const;
  /// One line: "frame times: 600 frames, median 16.7 ms, p99 17.1 ms, max 18.0 ms, 2 over 17.5 ms
  /// (work: median 4.1 ms, p99 5.0 ms)", and "first frame 80 ms after start" when known.
  std::string Report() const;

 private:
  std::vector<double> _interval, _work;
  double _firstFrameMs = -1;
};
