#pragma once
// Sprite pictures as renderer textures, uploaded on first use.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/Drawing2D.h"

/// Uploads each sprite's RGBA pixels once. The sprite's `rendererTag` holds a tag (this cache's
/// generation and an entry number), never a pointer, so a sprite that outlives a cache, or a
/// cache that outlives a sprite, can never lead to a stale texture being used.
class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer);
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  /// The sprite's texture (linear filtering, alpha blending), or nullptr for an empty sprite.
  SDL_Texture* Get(const Sprite& sprite);
  /// Drops every texture, e.g. after the renderer lost its device.
  void Clear();
  std::size_t size() const { return _entries.size(); }

 private:
  struct Entry {
    const Sprite* sprite;
    const unsigned char* pixels;
    std::size_t bytes;
    SDL_Texture* texture;
  };
  SDL_Renderer* _renderer;
  std::uint32_t _generation;
  std::vector<Entry> _entries;
};
