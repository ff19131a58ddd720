/*
 * Lets tests draw through SDL without a display and read the result back as numbers. OffscreenSdl
 * brings up video, a hidden window and a software renderer, and keeps SDL's message instead of
 * throwing when that fails, so a test asks ok() first. Capture copies the frame into a buffer and
 * At indexes that buffer, so a pixel shows the state at the last Capture, not what was drawn
 * since.
 */
#include "engine/sdl/SdlTestSupport.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/picture/PngJpegPictures.h"

void OffscreenSdl::UseHeadlessDrivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The window surface in memory, not through a GL context nobody needs.
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

DesktopOptions ShortHeadlessRun() {
  OffscreenSdl::UseHeadlessDrivers();
  DesktopOptions o;
  o.width = 135;
  o.height = 240;
  o.frames = 5;
  o.vsync = false;
  o.pauseWhenUnfocused = false;
  return o;
}

OffscreenSdl::OffscreenSdl(int width, int height) : _width(width), _height(height) {
  UseHeadlessDrivers();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    _error = SDL_GetError();
    return;
  }
  // A failed TTF_Init leaves ok() alone; the flag only pairs TTF_Quit with a successful start.
  _ttf = TTF_Init() == 0;
  _window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (_window) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!_renderer) _error = SDL_GetError();
}

OffscreenSdl::~OffscreenSdl() {
  // Reverse order of creation: the renderer draws into the window, so it goes first, and SDL_Quit
  // comes last.
  if (_renderer) SDL_DestroyRenderer(_renderer);
  if (_window) SDL_DestroyWindow(_window);
  if (_ttf) TTF_Quit();
  SDL_Quit();
}

void OffscreenSdl::Capture() {
  SDL_SetRenderTarget(_renderer, nullptr);
  // The whole window at its current size, whatever scale and viewport the last frame left.
  SDL_GetRendererOutputSize(_renderer, &_width, &_height);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(_renderer, &sx, &sy);
  SDL_Rect view{};
  SDL_RenderGetViewport(_renderer, &view);
  SDL_RenderSetScale(_renderer, 1, 1);
  SDL_RenderSetViewport(_renderer, nullptr);
  _pixels.assign(static_cast<std::size_t>(_width) * _height * 4, 0);
  SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, _pixels.data(), _width * 4);
  // The scale goes back before the viewport: SDL takes viewport coordinates in scaled units, and
  // view was read under sx and sy.
  SDL_RenderSetScale(_renderer, sx, sy);
  SDL_RenderSetViewport(_renderer, &view);
}

Rgba OffscreenSdl::At(int x, int y) const {
  // Outside the image, or before the first Capture, the answer is all zeros, alpha included.
  if (x < 0 || y < 0 || x >= _width || y >= _height || _pixels.empty()) return {};
  // Four bytes a pixel, rows without padding: at width 135, (2, 1) starts at byte (135 + 2) * 4 =
  // 548.
  const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TempDir::TempDir() {
  std::random_device rd;
  _path = std::filesystem::temp_directory_path() / ("flarewisp-sdl-test-" + std::to_string(rd()));
  std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

SDL_Surface* LoadPngSurface(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedPicture picture;
  if (!DecodePngOrJpeg(bytes.data(), bytes.size(), picture)) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // Copied row by row because the surface's pitch may be larger than width * 4.
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(static_cast<unsigned char*>(s->pixels) + y * s->pitch,
                picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4,
                static_cast<std::size_t>(picture.width) * 4);
  return s;
}
