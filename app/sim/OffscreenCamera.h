#pragma once
// Offscreen pictures of the running game: the desktop renderer drawing into a software surface
// (no window, no display), written as PNG files. It lives in a module of its own
// (flarewisp-offscreen.so, app/sim/offscreen), loaded only by a run that takes pictures, so the
// simulator itself links no SDL.
#include <memory>
#include <string>

class Engine;

class OffscreenCamera {
 public:
  virtual ~OffscreenCamera() = default;
  /// A width×height surface and a renderer on it; false with a reason when SDL refuses, or the
  /// folder cannot be made.
  virtual bool Open(int width, int height, const std::string& folder, std::string& error) = 0;
  /// Draws `engine`'s scene and writes it as <folder>/frame-<frame>.png.
  virtual bool Capture(Engine& engine, unsigned long long frame, std::string& error) = 0;

  /// Loads the module and makes a camera; null with the reason.
  static std::unique_ptr<OffscreenCamera> Load(std::string& error);
};

/// The module's entry point.
using OffscreenCameraEntry = OffscreenCamera*();
