#pragma once
// The program in a page: canvas, renderer, audio, fonts, storage, and the frame loop driven by the
// browser's animation frames.
#include <functional>

class Engine;

struct WebHooks {
  /// After each frame the engine ran (the page's read-only view of the game is refreshed here).
  std::function<void()> afterFrame;
};

/// Starts the game of `buildScene` and returns at once: the browser calls every later frame.
/// Returns 0, or 1 when the page cannot show it (no WebGL, no canvas).
int RunWeb(const std::function<void(Engine&)>& buildScene, WebHooks hooks = {});
