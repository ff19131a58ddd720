/*
 * Uploads sprites to textures on first use and finds them again without a search. Each sprite
 * carries a tag naming the cache generation and its entry's index, and Get checks both against the
 * entry. Clear destroys the textures and changes generation, so pointers returned earlier must not
 * be used after it.
 */
#include "engine/sdl/TextureCache.h"

#include <atomic>

namespace {
// Shared by all caches, so that one cache's tags don't match another's.
std::atomic<std::uint32_t> g_nextGeneration{1};

std::uintptr_t MakeTag(std::uint32_t generation, std::size_t index) {
  // Generation 3 with index 4 gives 0x300005; the low 20 bits hold the index plus one.
  return (static_cast<std::uintptr_t>(generation) << 20) | (static_cast<std::uintptr_t>(index) + 1);
}
}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer) : _renderer(renderer), _generation(g_nextGeneration++) {
  _entries.reserve(256);
}

TextureCache::~TextureCache() { Clear(); }

void TextureCache::Clear() {
  for (Entry& e : _entries)
    if (e.texture) SDL_DestroyTexture(e.texture);
  _entries.clear();
  // A new generation: tags of the old entries no longer match anything.
  _generation = g_nextGeneration++;
}

SDL_Texture* TextureCache::Get(const Sprite& sprite) {
  const std::uintptr_t tag = sprite.rendererTag;
  if (tag && (tag >> 20) == _generation) {
    std::size_t index = (tag & 0xFFFFF) - 1;
    if (index < _entries.size()) {
      const Entry& e = _entries[index];
      // Moved or resized pixel storage fails this test and is uploaded as a new entry.
      if (e.sprite == &sprite && e.pixels == sprite.Pixels().data() && e.bytes == sprite.Pixels().size())
        return e.texture;
    }
  }
  const std::size_t bytes = static_cast<std::size_t>(sprite.pixelWidth) * sprite.pixelHeight * 4;
  const std::vector<unsigned char>& pixels = sprite.Pixels();  // a picture made on first use is drawn now
  if (sprite.pixelWidth <= 0 || sprite.pixelHeight <= 0 || pixels.size() < bytes) return nullptr;
  // Keeps the index plus one within its 20 bits.
  if (_entries.size() >= 0xFFFFE) Clear();

  SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, sprite.pixelWidth,
                                     sprite.pixelHeight);
  if (t) {
    SDL_UpdateTexture(t, nullptr, pixels.data(), sprite.pixelWidth * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  // A failed creation is stored as null too, so it isn't retried on every draw.
  _entries.push_back({&sprite, pixels.data(), pixels.size(), t});
  sprite.rendererTag = MakeTag(_generation, _entries.size() - 1);
  return t;
}
