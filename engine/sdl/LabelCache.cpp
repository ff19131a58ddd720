#include "engine/sdl/LabelCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <string>

#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/LabelFitting.h"

namespace {
// Labels unused for this many frames give their texture back.
constexpr std::uint64_t kIdleFrames = 300;
}  // namespace

LabelCache::LabelCache(SDL_Renderer* renderer, FontLibrary& fonts) : _renderer(renderer), _fonts(fonts) {}

LabelCache::~LabelCache() { Clear(); }

void LabelCache::Clear() {
  for (auto& [owner, e] : _entries)
    if (e.label.texture) SDL_DestroyTexture(e.label.texture);
  _entries.clear();
}

LabelCache::Label LabelCache::Get(const void* owner, std::uint64_t version, std::string_view text, int pixelSize,
                                  bool bold, int wrapWidth, int align, TextOverflow overflow) {
  auto [it, added] = _entries.try_emplace(owner);
  Entry& e = it->second;
  e.lastUsed = _frame;
  if (!added && e.version == version) return e.label;
  e.version = version;
  // A colour change bumps the version too, but colour is a tint: no new texture for it.
  if (!added && e.text == text && e.size == pixelSize && e.bold == bold && e.wrap == wrapWidth && e.align == align &&
      e.overflow == overflow)
    return e.label;
  e.text = text;
  e.size = pixelSize;
  e.bold = bold;
  e.wrap = wrapWidth;
  e.align = align;
  e.overflow = overflow;
  Render(e);
  return e.label;
}

void LabelCache::Render(Entry& e) {
  if (e.label.texture) SDL_DestroyTexture(e.label.texture);
  e.label = {};
  ++_renders;
  TTF_Font* font = _fonts.Get(e.size, e.bold);
  if (!font || e.text.empty()) return;
  // Characters the interface font lacks: the whole label in the stand-in face, which has more
  // of them and a replacement mark for the rest.
  const bool standIn = !CoversText(font, e.text) && _fonts.GetFallback(e.size, e.bold);
  const auto face = [&](int size) { return standIn ? _fonts.GetFallback(size, e.bold) : _fonts.Get(size, e.bold); };
  font = face(e.size);
  std::string text = WithVisibleGlyphs(font, e.text);
  const bool oneLine = e.overflow != TextOverflow::Wrap && e.wrap > 0;
  if (oneLine) {
    if (e.overflow == TextOverflow::Shrink) {
      // Straight to the size that should fit, then down until it does (widths are not quite
      // proportional to sizes); never below half the authored size.
      const int full = LineWidth(font, text);
      int size = full > e.wrap ? std::max(e.size / 2, e.size * e.wrap / full) : e.size;
      while (size > e.size / 2 && LineWidth(face(size), text) > e.wrap) --size;
      if (TTF_Font* smaller = face(size)) font = smaller;
    }
    text = Ellipsized(font, text, e.wrap);
  }
  const SDL_Color white{255, 255, 255, 255};
  TTF_SetFontWrappedAlign(font, e.align == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                : e.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_LEFT);
  SDL_Surface* s = e.wrap > 0 && !oneLine
                       ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(e.wrap))
                       : TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (!s) return;
  e.label.texture = SDL_CreateTextureFromSurface(_renderer, s);
  e.label.width = s->w;
  e.label.height = s->h;
  SDL_FreeSurface(s);
  if (e.label.texture) {
    SDL_SetTextureBlendMode(e.label.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.label.texture, SDL_ScaleModeLinear);
  }
}

void LabelCache::EndFrame() {
  ++_frame;
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (_frame - it->second.lastUsed > kIdleFrames) {
      if (it->second.label.texture) SDL_DestroyTexture(it->second.label.texture);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
}
