#pragma once
// What the outside world gave an engine, frame by frame: the frame's clock, focus, touches, key
// commands and ad outcomes. Recording, the engine takes these values from the tape after they are
// quantised, so what is played and what is kept are the same numbers; playing, it takes them from
// the tape instead of the backend, and the frames come out as they were.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FrameClock.h"
#include "platform/VideoAdService.h"

/// One raw touch event as the input queue takes it. Positions are pixels from the bottom-left in
/// 1/16 pixel.
struct TapeTouch {
  enum class Kind : std::uint8_t { Down, Move, Up, Cancel };
  Kind kind = Kind::Down;
  std::uint8_t finger = 0;
  std::int32_t x = 0, y = 0;

  static constexpr float kUnitsPerPixel = 16;
  bool operator==(const TapeTouch&) const = default;
};

/// One frame's input.
struct TapeFrame {
  /// Real time since the previous frame, in ticks of 1/kTicksPerSecond s.
  std::uint32_t ticks = 0;
  static constexpr double kTicksPerSecond = 10000;
  /// The app was in the background (the loop stood still).
  bool paused = false;
  std::vector<TapeTouch> touches;
  /// Key commands ("back", "confirm", "music").
  std::vector<std::string> keys;
  /// Ad outcomes delivered in this frame (AdResult values).
  std::vector<std::uint8_t> ads;
  bool operator==(const TapeFrame&) const = default;
};

class RunTape : public Clock {
 public:
  enum class Mode { Record, Play };
  explicit RunTape(Mode mode) : _mode(mode) {}

  Mode mode() const { return _mode; }
  bool playing() const { return _mode == Mode::Play; }
  std::vector<TapeFrame>& frames() { return _frames; }
  const std::vector<TapeFrame>& frames() const { return _frames; }
  /// Playing: every frame of the tape has been played.
  bool finished() const { return _mode == Mode::Play && _next >= _frames.size(); }
  /// Frames recorded or played so far.
  std::size_t position() const { return _mode == Mode::Play ? _next : _frames.size(); }
  /// Playing: an ad outcome was asked for that the tape does not have (the run went elsewhere).
  bool diverged() const { return _diverged; }

  // --- the engine's side ------------------------------------------------------------------------
  /// The frame's clock: recording, `inner` in whole ticks; playing, the tape's. The engine
  /// reads time only through Now() while the tape is on, so every reading of a frame is equal.
  void Attach(Clock* inner);
  void BeginFrame();
  double Now() override { return static_cast<double>(_ticks) / TapeFrame::kTicksPerSecond; }
  /// Recording: notes the backend's focus; playing: the tape's.
  bool Paused(bool backendPaused);
  /// Recording: quantises the events in place and keeps them; playing: replaces them.
  void Touches(std::vector<TapeTouch>& events);
  void Keys(std::vector<std::string>& commands);
  /// Recording: keeps the outcome; playing: the tape's outcome, or Failed when the tape has none
  /// for this frame (an ad the recorded run never saw ends nothing).
  AdResult AdOutcome(AdResult result);

  /// Quantised position for a pixel coordinate, and back.
  static std::int32_t Quantise(float pixels);
  static float Pixels(std::int32_t units) { return static_cast<float>(units) / TapeTouch::kUnitsPerPixel; }

 private:
  TapeFrame& Current();

  Mode _mode;
  Clock* _inner = nullptr;
  std::vector<TapeFrame> _frames;
  std::size_t _next = 0;  // playing: the next frame to play
  std::uint64_t _ticks = 0;
  std::size_t _adsPlayed = 0;
  bool _diverged = false;
};
