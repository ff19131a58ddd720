#include "engine/sdl/InterfaceRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/LabelCache.h"
#include "engine/sdl/TextureCache.h"

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
}  // namespace

InterfaceRenderer::InterfaceRenderer(TextureCache& textures, LabelCache& labels)
    : _textures(textures), _labels(labels) {
  _fan.reserve(16);
  _vertices.reserve(16);
  _indices.reserve(48);
}

void InterfaceRenderer::Draw(SDL_Renderer* renderer, const UiDrawList& list, int width, int height) {
  (void)width;
  const float h = static_cast<float>(height);
  bool clipping = false;
  for (const UiDrawItem& item : list.items) {
    if (item.color.a <= 0) continue;
    if (item.clipped) {
      SDL_Rect clip{static_cast<int>(std::floor(item.clip.xMin)), static_cast<int>(std::floor(h - item.clip.yMax)),
                    static_cast<int>(std::ceil(item.clip.width())), static_cast<int>(std::ceil(item.clip.height()))};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(renderer, &clip);
      clipping = true;
    } else if (clipping) {
      SDL_RenderSetClipRect(renderer, nullptr);
      clipping = false;
    }
    if (item.kind == UiDrawKind::Text)
      DrawText(renderer, item, h);
    else
      DrawImage(renderer, item, h);
  }
  if (clipping) SDL_RenderSetClipRect(renderer, nullptr);
}

void InterfaceRenderer::DrawImage(SDL_Renderer* renderer, const UiDrawItem& item, float h) {
  const Rect& r = item.rect;
  if (r.width() <= 0 || r.height() <= 0) return;
  SDL_Texture* tex = item.sprite ? _textures.Get(*item.sprite) : nullptr;
  SDL_Color c = ToSdl(item.color);
  bool whole = item.kind == UiDrawKind::Picture || item.fillMethod == FillMethod::None;
  bool upright = std::fabs(std::fmod(item.rotation, 360.0f)) < 0.01f;

  if (whole && upright) {
    SDL_FRect dst{r.xMin, h - r.yMax, r.width(), r.height()};
    if (tex) {
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      SDL_RenderCopyF(renderer, tex, nullptr, &dst);
    } else {
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
      SDL_RenderFillRectF(renderer, &dst);
    }
    return;
  }

  // Filled or rotated: the fan of the drawn part, mapped through the rectangle's rotation.
  if (whole)
    BuildFillFan(FillMethod::None, 1, 0, true, _fan);
  else
    BuildFillFan(item.fillMethod, item.fillAmount, item.fillOrigin, item.fillClockwise, _fan);
  if (_fan.size() < 3) return;
  float rad = item.rotation * 3.14159265f / 180.0f;
  float cs = std::cos(rad), sn = std::sin(rad);
  float cx = (r.xMin + r.xMax) * 0.5f, cy = (r.yMin + r.yMax) * 0.5f;
  _vertices.clear();
  _indices.clear();
  for (Vector2 uv : _fan) {
    float lx = (uv.x - 0.5f) * r.width(), ly = (uv.y - 0.5f) * r.height();
    float sx = cx + lx * cs - ly * sn, sy = cy + lx * sn + ly * cs;
    _vertices.push_back({{sx, h - sy}, c, {uv.x, 1 - uv.y}});
  }
  for (int i = 1; i + 1 < static_cast<int>(_fan.size()); ++i) _indices.insert(_indices.end(), {0, i, i + 1});
  if (tex) {
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  SDL_RenderGeometry(renderer, tex, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                     static_cast<int>(_indices.size()));
}

void InterfaceRenderer::DrawText(SDL_Renderer* renderer, const UiDrawItem& item, float h) {
  if (item.text.empty() || item.fontSize < 1) return;
  const int a = static_cast<int>(item.alignment);
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  const Rect& r = item.rect;
  int wrap = static_cast<int>(std::ceil(std::max(1.0f, r.width())));
  LabelCache::Label label = _labels.Get(item.source ? static_cast<const void*>(item.source) : item.text.data(),
                                        item.textVersion, item.text, static_cast<int>(std::lround(item.fontSize)),
                                        item.bold, wrap, column, item.overflow);
  if (!label.texture) return;
  float w = static_cast<float>(label.width), lh = static_cast<float>(label.height);
  float x = column == 0 ? r.xMin : column == 1 ? (r.xMin + r.xMax - w) * 0.5f : r.xMax - w;
  float top = row == 0 ? r.yMax : row == 1 ? (r.yMin + r.yMax + lh) * 0.5f : r.yMin + lh;  // screen y, up
  SDL_Color c = ToSdl(item.color);
  SDL_SetTextureColorMod(label.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(label.texture, c.a);
  SDL_FRect dst{std::round(x), std::round(h - top), w, lh};
  if (std::fabs(std::fmod(item.rotation, 360.0f)) < 0.01f) {
    SDL_RenderCopyF(renderer, label.texture, nullptr, &dst);
  } else {
    // SDL turns clockwise on screen; the toolkit's degrees are counter-clockwise.
    SDL_FPoint centre{(r.xMin + r.xMax) * 0.5f - dst.x, h - (r.yMin + r.yMax) * 0.5f - dst.y};
    SDL_RenderCopyExF(renderer, label.texture, nullptr, &dst, -item.rotation, &centre, SDL_FLIP_NONE);
  }
}
