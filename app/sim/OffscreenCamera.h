#pragma once
// Offscreen pictures of the running game: the desktop renderer drawing into a software surface
// (no window, no display), written as PNG files.
#include <memory>
#include <string>

class FrameRenderer;
struct SDL_Renderer;
struct SDL_Surface;

class OffscreenCamera {
 public:
  OffscreenCamera();
  OffscreenCamera(const OffscreenCamera&) = delete;
  OffscreenCamera& operator=(const OffscreenCamera&) = delete;
  ~OffscreenCamera();

  /// A width×height surface and a renderer on it; false with a reason when SDL refuses, or the
  /// folder cannot be made.
  bool Open(int width, int height, const std::string& folder, std::string& error);
  /// Draws the running engine's scene and writes it as <folder>/frame-<frame>.png.
  bool Capture(unsigned long long frame, std::string& error);

 private:
  SDL_Surface* _surface = nullptr;
  SDL_Renderer* _renderer = nullptr;
  std::unique_ptr<FrameRenderer> _frame;
  bool _ttf = false;
  int _width = 0, _height = 0;
  std::string _folder;
};
