/*
 * Keeps one texture per drawn item and renders its pixels again only when the size, sprite or fill
 * settings differ from those recorded in its entry, so an unchanged item costs one map lookup.
 */
#include "engine/sdl/RadialFillCache.h"

SDL_Texture* RadialFillCache::Get(const UiDrawItem& item, int width, int height) {
  if (!item.sprite || width <= 0 || height <= 0) return nullptr;
  // Items with a source get their own entry, so two that share a sprite at different fills don't
  // overwrite each other.
  const void* key = item.source ? static_cast<const void*>(item.source) : item.sprite;
  Entry& e = _entries[key];
  if (e.texture && (e.width != width || e.height != height)) {
    SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
  }
  if (!e.texture) {
    e.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!e.texture) return nullptr;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    e.width = width;
    e.height = height;
    // A new texture has no defined contents; -1 differs from a fill such as 0.25, so the render
    // below runs.
    e.amount = -1;
  }
  if (e.amount != item.fillAmount || e.sprite != item.sprite || e.origin != item.fillOrigin ||
      e.clockwise != item.fillClockwise) {
    RenderRadialFill(*item.sprite, width, height, item.fillAmount, item.fillOrigin, item.fillClockwise, _pixels);
    SDL_UpdateTexture(e.texture, nullptr, _pixels.data(), width * 4);
    e.amount = item.fillAmount;
    e.sprite = item.sprite;
    e.origin = item.fillOrigin;
    e.clockwise = item.fillClockwise;
  }
  return e.texture;
}

void RadialFillCache::Clear() {
  for (auto& [key, e] : _entries)
    if (e.texture) SDL_DestroyTexture(e.texture);
  _entries.clear();
}
