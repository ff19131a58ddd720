#pragma once
// One rendered frame: the world (into an offscreen target when the post-processing profile has
// effects), post-processing, then the interface on top.
#include <SDL.h>

#include <memory>
#include <string>

#include "engine/Letterbox.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/InterfaceRenderer.h"
#include "engine/sdl/LabelCache.h"
#include "engine/sdl/PostProcessor.h"
#include "engine/sdl/TextureCache.h"
#include "engine/sdl/WorldRenderer.h"
#include "platform/ui/UiDrawList.h"

class FrameRenderer {
 public:
  /// Needs TTF to be initialised for labels (without it labels are skipped).
  explicit FrameRenderer(SDL_Renderer* renderer);
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;
  ~FrameRenderer();

  /// Draws `engine`'s scene on the renderer's default target: width×height pixels of the game's
  /// screen, into the output area when one is set (bars around it), else the whole target.
  void Render(Engine& engine, int width, int height);
  /// Where the game's screen goes in the default target (scaled, centred, bars beside it).
  void SetOutputArea(const Letterbox& area);
  /// Writes what the default target shows now as a PNG; false (with a reason) on failure.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
  /// Textures are gone after a device reset: drop every cached one.
  void DeviceReset();

  SDL_Renderer* renderer() const { return _renderer; }
  TextureCache& textures() { return _textures; }
  LabelCache& labels() { return _labels; }
  const WorldRenderer& world() const { return _world; }

 private:
  SDL_Renderer* _renderer;
  TextureCache _textures;
  FontLibrary _fonts;
  LabelCache _labels;
  WorldRenderer _world;
  PostProcessor _post;
  InterfaceRenderer _interface;
  UiDrawList _list;
  bool _hasArea = false;
  Letterbox _area;
  /// Default target: bars cleared, then viewport and scale put on the game's area.
  void BeginOutput();
  void ResetOutput();
};
