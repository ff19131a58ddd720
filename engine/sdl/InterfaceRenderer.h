#pragma once
// Draws the interface toolkit's draw list over the world: images (whole or filled), labels and
// pictures, each clipped to its scroll view.
#include <SDL.h>

#include <vector>

#include "engine/sdl/RadialFillCache.h"
#include "platform/ui/UiDrawList.h"

class TextureCache;
class LabelCache;

class InterfaceRenderer {
 public:
  InterfaceRenderer(SDL_Renderer* renderer, TextureCache& textures, LabelCache& labels);
  /// Textures are gone after a device reset.
  void DeviceReset() { _radial.Clear(); }
  /// Draws every item on the current target, which is `width`×`height` pixels.
  void Draw(SDL_Renderer* renderer, const UiDrawList& list, int width, int height);

 private:
  void DrawImage(SDL_Renderer* renderer, const UiDrawItem& item, float height);
  void DrawText(SDL_Renderer* renderer, const UiDrawItem& item, float height);

  /// Nine pieces of a sliced sprite as copies whose edges meet on whole pixels.
  void DrawSliced(SDL_Renderer* renderer, SDL_Texture* tex, const UiDrawItem& item, float height);

  TextureCache& _textures;
  LabelCache& _labels;
  RadialFillCache _radial;
  std::vector<Vector2> _fan;
  std::vector<SDL_Vertex> _vertices;
  std::vector<int> _indices;
};
