#pragma once
// The world layer's post-processing: bloom on bright pixels and a soft vignette (high profile),
// or nothing at all (low profile, drawn straight to the output without an offscreen pass).
#include <SDL.h>

#include "platform/PostProcessing.h"

class PostProcessor {
 public:
  explicit PostProcessor(SDL_Renderer* renderer);
  PostProcessor(const PostProcessor&) = delete;
  PostProcessor& operator=(const PostProcessor&) = delete;
  ~PostProcessor();

  /// True when `profile` asks for any effect (so the world needs an offscreen pass).
  static bool HasEffects(const PostProcessProfile* profile);
  /// Makes the world target (width×height) the render target; returns false when the renderer
  /// has no render targets, in which case the world should be drawn straight to the output.
  bool BeginWorld(int width, int height);
  /// Draws the world target with the profile's effects onto `output` (nullptr = the window).
  void Compose(const PostProcessProfile& profile, SDL_Texture* output);
  /// Releases every target (after a device reset or a size change).
  void ReleaseTargets();

 private:
  SDL_Texture* MakeTarget(int w, int h);
  void MakeVignette();

  SDL_Renderer* _renderer;
  int _width = 0, _height = 0;
  SDL_Texture* _world = nullptr;
  SDL_Texture* _quarterA = nullptr;
  SDL_Texture* _quarterB = nullptr;
  SDL_Texture* _eighth = nullptr;
  SDL_Texture* _vignette = nullptr;
};
