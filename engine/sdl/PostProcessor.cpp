#include "engine/sdl/PostProcessor.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
void Destroy(SDL_Texture*& t) {
  if (t) SDL_DestroyTexture(t);
  t = nullptr;
}
void Copy(SDL_Renderer* r, SDL_Texture* src, SDL_BlendMode mode, Uint8 level = 255, const SDL_FRect* dst = nullptr) {
  SDL_SetTextureBlendMode(src, mode);
  SDL_SetTextureColorMod(src, level, level, level);
  SDL_SetTextureAlphaMod(src, 255);
  SDL_RenderCopyF(r, src, nullptr, dst);
}
}  // namespace

// True when the renderer's pixels are made by the CPU: SDL's software renderer, or OpenGL on a
// software rasteriser (Mesa's llvmpipe under a virtual display). There a readback costs a copy,
// and one CPU pass beats render-target blits; on a GPU it would stall the pipeline.
bool PostProcessor::IsCpuRasterised(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (SDL_strcmp(info.name, "software") == 0) return true;
  if (SDL_strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) return false;
  using GetString = const unsigned char*(APIENTRY*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
  return name && (SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe") || SDL_strstr(name, "SwiftShader"));
}

PostProcessor::PostProcessor(SDL_Renderer* renderer) : _renderer(renderer), _software(IsCpuRasterised(renderer)) {}

PostProcessor::~PostProcessor() { ReleaseTargets(); }

bool PostProcessor::HasEffects(const PostProcessProfile* p) { return p && (p->bloom || p->vignette); }

SDL_Texture* PostProcessor::MakeTarget(int w, int h) {
  SDL_Texture* t =
      SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(1, w), std::max(1, h));
  if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

void PostProcessor::ReleaseTargets() {
  Destroy(_frame);
  Destroy(_vignette);
  Destroy(_world);
  Destroy(_quarterA);
  Destroy(_quarterB);
  Destroy(_eighth);
  _width = _height = 0;
}

// A phone's view has millions of pixels and this is made before the first frame, so each
// opacity is worked out once per distinct pair of squared distances from the middle: a row (or a
// column) whose squared distance equals its mirror's takes the mirror's pixels, the same numbers.
std::vector<Uint32> PostProcessor::VignettePixels(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  std::vector<float> uu(static_cast<std::size_t>(w)), vv(static_cast<std::size_t>(h));
  for (int x = 0; x < w; ++x) {
    float u = (x + 0.5f) / w * 2 - 1;
    uu[x] = u * u;
  }
  for (int y = 0; y < h; ++y) {
    float v = (y + 0.5f) / h * 2 - 1;
    vv[y] = v * v;
  }
  std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    Uint32* row = &px[static_cast<std::size_t>(y) * w];
    const int mirrorRow = h - 1 - y;
    if (mirrorRow < y && vv[mirrorRow] == vv[y]) {
      std::copy_n(&px[static_cast<std::size_t>(mirrorRow) * w], w, row);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const int mirror = w - 1 - x;
      if (mirror < x && uu[mirror] == uu[x]) {
        row[x] = row[mirror];
        continue;
      }
      float r = std::sqrt(uu[x] + vv[y]) / std::sqrt(2.0f);
      float t = std::clamp((r - 0.35f) / 0.65f, 0.0f, 1.0f);
      float a = t * t * (3 - 2 * t);
      row[x] = static_cast<Uint32>(Byte(a)) << 24;  // ARGB: black, alpha a
    }
  }
  return px;
}

// Made at a quarter of the view's size each way and stretched with linear filtering, which on a
// GPU costs the same as an unscaled copy: the opacity changes so slowly that the stretched copy
// is within two levels of the full-size one, and a phone's view (millions of pixels) has a
// sixteenth of them to work out and upload before its first frame. (A CPU-rasterised renderer
// composes the vignette on the CPU instead.)
void PostProcessor::MakeVignette() {
  const int w = std::max(1, (_width + 3) / 4), h = std::max(1, (_height + 3) / 4);
  const std::vector<Uint32> px = VignettePixels(w, h);
  _vignette = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!_vignette) return;
  SDL_UpdateTexture(_vignette, nullptr, px.data(), w * 4);
  SDL_SetTextureBlendMode(_vignette, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(_vignette, SDL_ScaleModeLinear);
}

bool PostProcessor::BeginWorld(int width, int height) {
  if (_software) {
    // The world goes straight to the window; ComposeOnCpu reads it back.
    _width = width;
    _height = height;
    return SDL_SetRenderTarget(_renderer, nullptr) == 0;
  }
  if (!SDL_RenderTargetSupported(_renderer)) return false;
  if (width != _width || height != _height || !_world) {
    ReleaseTargets();
    _world = MakeTarget(width, height);
    _quarterA = MakeTarget(width / 4, height / 4);
    _quarterB = MakeTarget(width / 4, height / 4);
    _eighth = MakeTarget(width / 8, height / 8);
    if (!_world || !_quarterA || !_quarterB || !_eighth) {
      ReleaseTargets();
      return false;
    }
    _width = width;
    _height = height;
  }
  return SDL_SetRenderTarget(_renderer, _world) == 0;
}

void PostProcessor::ComposeOnCpu(const PostProcessProfile& profile) {
  // The world was drawn into the game's area of the window, scaled to fit it: that area, in
  // window pixels, is what is read back, composed and copied out again.
  float sx = 1, sy = 1;
  SDL_RenderGetScale(_renderer, &sx, &sy);
  SDL_Rect view{};
  SDL_RenderGetViewport(_renderer, &view);
  const SDL_Rect area{static_cast<int>(std::lround(view.x * sx)), static_cast<int>(std::lround(view.y * sy)),
                      static_cast<int>(std::lround(view.w * sx)), static_cast<int>(std::lround(view.h * sy))};
  if (area.w <= 0 || area.h <= 0) return;
  if (!_frame || area.w != _frameWidth || area.h != _frameHeight) {
    Destroy(_frame);
    _frame = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
    if (!_frame) return;
    SDL_SetTextureBlendMode(_frame, SDL_BLENDMODE_NONE);
    _frameWidth = area.w;
    _frameHeight = area.h;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(_frame, nullptr, &pixels, &pitch) != 0) return;
  SDL_RenderSetScale(_renderer, 1, 1);
  SDL_RenderSetViewport(_renderer, nullptr);
  const bool read = SDL_RenderReadPixels(_renderer, &area, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
  if (read) _composer.Compose(static_cast<std::uint32_t*>(pixels), area.w, area.h, pitch, profile);
  SDL_UnlockTexture(_frame);
  if (read) SDL_RenderCopy(_renderer, _frame, nullptr, &area);
  SDL_RenderSetScale(_renderer, sx, sy);
  SDL_RenderSetViewport(_renderer, &view);
}

void PostProcessor::Compose(const PostProcessProfile& profile, SDL_Texture* output) {
  if (_software) {
    ComposeOnCpu(profile);
    return;
  }
  if (!_world) return;
  // Every step but the last two runs at a quarter or an eighth of the size: on a software
  // renderer the full-size passes are what a frame pays for.
  if (profile.bloom) {
    // Bright pass: the downsampled world multiplied by itself (twice for a high threshold)
    // keeps the bright pixels and sinks the dark ones.
    SDL_SetRenderTarget(_renderer, _quarterA);
    Copy(_renderer, _world, SDL_BLENDMODE_NONE);
    SDL_SetRenderTarget(_renderer, _quarterB);
    Copy(_renderer, _quarterA, SDL_BLENDMODE_NONE);
    Copy(_renderer, _quarterA, SDL_BLENDMODE_MOD);
    if (profile.bloomThreshold >= 0.5f) {
      SDL_SetRenderTarget(_renderer, _quarterA);
      Copy(_renderer, _quarterB, SDL_BLENDMODE_NONE);
      SDL_SetRenderTarget(_renderer, _quarterB);
      Copy(_renderer, _quarterA, SDL_BLENDMODE_MOD);
    }
    // A wider, softer halo from an eighth-size copy laid four times, offset diagonally, over
    // half of the bright pass; linear filtering blurs both on the way up.
    SDL_SetRenderTarget(_renderer, _eighth);
    Copy(_renderer, _quarterB, SDL_BLENDMODE_NONE);
    SDL_SetRenderTarget(_renderer, _quarterA);
    Copy(_renderer, _quarterB, SDL_BLENDMODE_NONE, 128);
    int qw = 0, qh = 0;
    SDL_QueryTexture(_quarterA, nullptr, nullptr, &qw, &qh);
    const float d = 1.5f;  // quarter-size pixels
    const float offsets[4][2] = {{-d, -d}, {d, -d}, {-d, d}, {d, d}};
    for (auto& o : offsets) {
      SDL_FRect dst{o[0], o[1], static_cast<float>(qw), static_cast<float>(qh)};
      Copy(_renderer, _eighth, SDL_BLENDMODE_ADD, 64, &dst);
    }
  }

  SDL_SetRenderTarget(_renderer, output);
  Copy(_renderer, _world, SDL_BLENDMODE_NONE);
  if (profile.bloom)
    Copy(_renderer, _quarterA, SDL_BLENDMODE_ADD, Byte(std::clamp(profile.bloomIntensity, 0.0f, 1.0f)));
  if (profile.vignette) {
    if (!_vignette) MakeVignette();
    if (_vignette) {
      SDL_SetTextureAlphaMod(_vignette, Byte(profile.vignetteIntensity));
      SDL_RenderCopy(_renderer, _vignette, nullptr, nullptr);
    }
  }
}
