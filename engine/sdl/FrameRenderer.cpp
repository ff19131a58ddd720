#include "engine/sdl/FrameRenderer.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/VisibilitySystem.h"
#include "engine/ui/PictureCodec.h"
#include "engine/ui/UiSystem.h"
#include "platform/PostProcessing.h"

FrameRenderer::FrameRenderer(SDL_Renderer* renderer)
    : _renderer(renderer),
      _textures(renderer),
      _labels(renderer, _fonts),
      _world(_textures),
      _post(renderer),
      _interface(renderer, _textures, _labels) {
  _list.items.reserve(256);
}

FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::SetOutputArea(const Letterbox& area) {
  _area = area;
  _hasArea = true;
}

void FrameRenderer::ResetOutput() {
  SDL_SetRenderTarget(_renderer, nullptr);
  SDL_RenderSetScale(_renderer, 1, 1);
  SDL_RenderSetViewport(_renderer, nullptr);
}

void FrameRenderer::BeginOutput() {
  ResetOutput();
  if (!_hasArea) return;
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
  SDL_RenderClear(_renderer);
  // The viewport is given in scaled units; its place is rounded to whole scaled pixels.
  const float sx = static_cast<float>(_area.w) / static_cast<float>(_area.gameW);
  const float sy = static_cast<float>(_area.h) / static_cast<float>(_area.gameH);
  SDL_RenderSetScale(_renderer, sx, sy);
  SDL_Rect view{static_cast<int>(std::lround(static_cast<float>(_area.x) / sx)),
                static_cast<int>(std::lround(static_cast<float>(_area.y) / sy)), _area.gameW, _area.gameH};
  SDL_RenderSetViewport(_renderer, &view);
}

void FrameRenderer::Render(Engine& engine, int width, int height) {
  BeginOutput();
  const Camera* camera = engine.visibility().mainCamera();
  const auto& volumes = engine.postProcessVolumes();
  const PostProcessVolume* volume = volumes.empty() ? nullptr : volumes.front();
  const PostProcessProfile* profile = volume && volume->isActiveAndEnabled() ? volume->profile.get() : nullptr;
  const auto& drawings = engine.visibility().renderers();
  const double now = engine.times().time;

  if (PostProcessor::HasEffects(profile) && _post.BeginWorld(width, height)) {
    _world.Draw(_renderer, drawings, camera, width, height, now);
    _post.Compose(*profile, nullptr);
  } else {
    // Low profile: straight to the output, no offscreen pass at all.
    SDL_SetRenderTarget(_renderer, nullptr);
    _world.Draw(_renderer, drawings, camera, width, height, now);
  }
  BuildUiDrawList(engine.ui(), _list);
  _interface.Draw(_renderer, _list, width, height);
  _labels.EndFrame();
}

bool FrameRenderer::SaveScreenshot(const std::string& path, std::string* error) {
  int w = 0, h = 0;
  // The whole window, bars included; the game's area is put back for the next frame's drawing.
  ResetOutput();
  if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  bool ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
  // Readback of an opaque frame: the alpha channel is not part of what the window shows.
  if (ok) {
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * s->pitch + x * 4 + 3] = 255;
    std::string why;
    ok = WritePictureFile(path, px, w, h, s->pitch, &why);
    if (!ok && error) *error = why;
  } else if (error) {
    *error = SDL_GetError();
  }
  SDL_FreeSurface(s);
  return ok;
}

void FrameRenderer::DeviceReset() {
  _textures.Clear();
  _labels.Clear();
  _post.ReleaseTargets();
  _interface.DeviceReset();
}
