#pragma once
// The program in a page: canvas, renderer, audio, fonts, storage, and the frame loop driven by the
// browser's animation frames.
#include <functional>
#include <memory>

class Backend;
class Engine;

struct WebHooks {
  /// After each frame the engine ran (the page's read-only view of the game is refreshed here).
  std::function<void()> afterFrame;
  /// Before each frame: runs a frame of another engine shown on the canvas instead of the
  /// program's own (a watched run, on a backend from MakeWebWatchingBackend) and returns true;
  /// false lets the program's engine (the argument) run its frame.
  std::function<bool(Engine& program)> guestFrame;
};

/// Once RunWeb has started: a backend on its canvas that only shows a recorded run, on a game
/// screen of `width` × `height` pixels (SdlBackend::Watching). Null before.
std::unique_ptr<Backend> MakeWebWatchingBackend(int width, int height);

/// Starts the game of `buildScene` and returns at once: the browser calls every later frame.
/// Returns 0, or 1 when the page cannot show it (no WebGL, no canvas).
int RunWeb(const std::function<void(Engine&)>& buildScene, WebHooks hooks = {});
