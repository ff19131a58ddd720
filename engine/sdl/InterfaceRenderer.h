#pragma once
// Draws the interface toolkit's draw list over the world: images (whole or filled), labels and
// pictures, each clipped to its scroll view.
#include <vector>

#include <SDL.h>

#include "platform/ui/UiDrawList.h"

class TextureCache;
class LabelCache;

class InterfaceRenderer {
 public:
  InterfaceRenderer(TextureCache& textures, LabelCache& labels);
  /// Draws every item on the current target, which is `width`×`height` pixels.
  void Draw(SDL_Renderer* renderer, const UiDrawList& list, int width, int height);

 private:
  void DrawImage(SDL_Renderer* renderer, const UiDrawItem& item, float height);
  void DrawText(SDL_Renderer* renderer, const UiDrawItem& item, float height);

  TextureCache& _textures;
  LabelCache& _labels;
  std::vector<Vector2> _fan;
  std::vector<SDL_Vertex> _vertices;
  std::vector<int> _indices;
};
