#pragma once
#include <cstdint>

#include "engine/Engine.h"
#include "engine/FrameClock.h"
#include "engine/headless/TouchScript.h"

struct HeadlessSettings {
  /// Screen size in pixels.
  int screenWidth = 1080;
  int screenHeight = 1920;
  /// Frames per second of the fixed-step clock: each frame advances it by 1/fps seconds (the
  /// backend then owns the clock). 0 leaves the clock to the caller (a manual clock).
  double framesPerSecond = 60;
};

/// The engine without a window: a fixed screen, a fixed-step or manual clock, scripted touches.
/// Nothing is drawn; drawings are reduced to their bounds, which visibility already uses.
class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(const HeadlessSettings& settings, ManualClock& clock);

  /// Advances the fixed-step clock, holds the screen size and feeds the touches that are due.
  bool PollEvents() override;
  bool IsPaused() const override { return _paused; }
  void Draw(Engine& /*engine*/) override { ++_framesDrawn; }

  /// While paused the loop stands still, as when a phone app goes to the background.
  void SetPaused(bool paused) { _paused = paused; }
  /// The next frame is the last.
  void Quit() { _quit = true; }
  TouchScript& touches() { return _touches; }
  const HeadlessSettings& settings() const { return _settings; }
  ManualClock& clock() { return *_clock; }
  std::uint64_t framesDrawn() const { return _framesDrawn; }

 private:
  HeadlessSettings _settings;
  ManualClock* _clock;
  double _start;
  std::uint64_t _ticks = 0;
  TouchScript _touches;
  std::uint64_t _framesDrawn = 0;
  bool _paused = false;
  bool _quit = false;
};
