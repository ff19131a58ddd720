#pragma once
// The browser backend: the SDL backend (SDL's web port turns the page's touch, mouse and focus
// events into SDL events and draws through WebGL) plus what only a page has: the canvas fitted to
// the viewport at the device pixel ratio, and the page being hidden standing the loop still.
#include "engine/sdl/SdlBackend.h"

class WebBackend : public SdlBackend {
 public:
  WebBackend(SDL_Window* window, SDL_Renderer* renderer);

  bool PollEvents() override;
  bool IsPaused() const override { return _paused; }

  /// The game's area of the page in CSS pixels: the whole viewport inside the safe-area insets
  /// when it is 9:16 or taller, else a 9:16 area as tall as the viewport (the page's bars beside it).
  static void GameArea(int& width, int& height);

 private:
  /// Resizes the window (and so the canvas) when the page's game area changed.
  void FitCanvas();

  SDL_Window* _window;
  /// About five seconds at 60 Hz.
  static constexpr int kFramesBetweenFlushes = 300;
  bool _paused = false;
  int _hiddenCount = 0;
  int _framesSinceFlush = 0;
};
