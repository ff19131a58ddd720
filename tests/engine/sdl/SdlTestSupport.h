#pragma once
// Headless SDL for tests: the offscreen video driver, a software renderer, and pixel readback.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sdl/DesktopRunner.h"

/// A PNG file as an RGBA32 surface (free it with SDL_FreeSurface); null when it does not decode.
SDL_Surface* LoadPngSurface(const std::string& path);

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

/// Starts SDL video on the offscreen driver (and the dummy audio driver) with a window of the
/// given size and a software renderer; stops everything again when destroyed.
class OffscreenSdl {
 public:
  OffscreenSdl(int width, int height);
  OffscreenSdl(const OffscreenSdl&) = delete;
  OffscreenSdl& operator=(const OffscreenSdl&) = delete;
  ~OffscreenSdl();

  bool ok() const { return _renderer != nullptr; }
  const std::string& error() const { return _error; }
  SDL_Window* window() const { return _window; }
  SDL_Renderer* renderer() const { return _renderer; }
  int width() const { return _width; }
  int height() const { return _height; }

  /// Reads the whole default target back (RGBA, rows from the top).
  void Capture();
  /// A pixel of the last capture; y counts from the top.
  Rgba At(int x, int y) const;

  /// Points the SDL drivers at their headless variants; call before any SDL_Init.
  static void UseHeadlessDrivers();

 private:
  int _width, _height;
  SDL_Window* _window = nullptr;
  SDL_Renderer* _renderer = nullptr;
  bool _ttf = false;
  std::string _error;
  std::vector<std::uint8_t> _pixels;
};

/// Options of a short run of the real desktop window on the headless drivers (which it points
/// SDL at): 135x240 for 5 frames, neither waiting for vsync nor pausing unfocused.
DesktopOptions ShortHeadlessRun();

/// A fresh folder under the system's temporary folder, removed when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};
