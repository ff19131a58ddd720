#pragma once
// Textures of radially filled images (countdown rings, indicators), made on the CPU with
// antialiased edges and drawn as plain copies; remade only when the fill or the size changes.
#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "platform/ui/UiDrawList.h"

class RadialFillCache {
 public:
  explicit RadialFillCache(SDL_Renderer* renderer) : _renderer(renderer) {}
  RadialFillCache(const RadialFillCache&) = delete;
  RadialFillCache& operator=(const RadialFillCache&) = delete;
  ~RadialFillCache() { Clear(); }

  /// The texture for `item` drawn `width`×`height` pixels; null when it cannot be made.
  SDL_Texture* Get(const UiDrawItem& item, int width, int height);
  void Clear();

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    const Sprite* sprite = nullptr;
    int width = 0, height = 0;
    float amount = -1;
    int origin = 0;
    bool clockwise = true;
  };
  SDL_Renderer* _renderer;
  std::unordered_map<const void*, Entry> _entries;
  std::vector<unsigned char> _pixels;
};
