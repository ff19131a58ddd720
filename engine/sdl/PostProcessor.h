#pragma once
// The world layer's post-processing: bloom on bright pixels and a soft vignette (high profile),
// or nothing at all (low profile, drawn straight to the output without an offscreen pass).
// On a GPU the effects are texture passes at reduced size; where the CPU rasterises anyway the
// world is drawn straight to the output too, read back once and composed by the CPU in one pass.
#include <SDL.h>

#include <vector>

#include "engine/sdl/SoftwareComposer.h"
#include "platform/PostProcessing.h"

class PostProcessor {
 public:
  explicit PostProcessor(SDL_Renderer* renderer);
  PostProcessor(const PostProcessor&) = delete;
  PostProcessor& operator=(const PostProcessor&) = delete;
  ~PostProcessor();

  /// The renderer draws on the CPU (software renderer, or OpenGL on a software rasteriser).
  static bool IsCpuRasterised(SDL_Renderer* renderer);
  /// True when `profile` asks for any effect (so the world needs an offscreen pass).
  static bool HasEffects(const PostProcessProfile* profile);
  /// Makes the world target (width×height) the render target (on the software renderer: the
  /// window); returns false when the renderer has no render targets, in which case the world
  /// should be drawn straight to the output.
  bool BeginWorld(int width, int height);
  /// Draws the world target with the profile's effects onto `output` (nullptr = the window; on
  /// the software renderer always the window).
  void Compose(const PostProcessProfile& profile, SDL_Texture* output);
  /// Releases every target (after a device reset or a size change).
  void ReleaseTargets();
  /// The vignette at w×h: ARGB8888 black whose opacity rises from the middle toward the corners.
  static std::vector<Uint32> VignettePixels(int w, int h);

 private:
  SDL_Texture* MakeTarget(int w, int h);
  void MakeVignette();
  void ComposeOnCpu(const PostProcessProfile& profile);

  SDL_Renderer* _renderer;
  int _width = 0, _height = 0;
  SDL_Texture* _world = nullptr;
  SDL_Texture* _quarterA = nullptr;
  SDL_Texture* _quarterB = nullptr;
  SDL_Texture* _eighth = nullptr;
  SDL_Texture* _vignette = nullptr;
  /// CPU-rasterised renderers only: the frame read back, composed, and copied out again, at the
  /// size the game's area has in window pixels (the window may scale it).
  bool _software = false;
  SDL_Texture* _frame = nullptr;
  int _frameWidth = 0, _frameHeight = 0;
  SoftwareComposer _composer;
};
