#include "engine/sdl/InterfaceRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/LabelCache.h"
#include "engine/sdl/TextureCache.h"

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
}  // namespace

InterfaceRenderer::InterfaceRenderer(SDL_Renderer* renderer, TextureCache& textures, LabelCache& labels)
    : _textures(textures), _labels(labels), _radial(renderer) {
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
    if (tex && item.sliceBorder > 0 && item.kind == UiDrawKind::Image) {
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      DrawSliced(renderer, tex, item, h);
    } else if (tex) {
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

  // Radial fills, upright: a texture of the drawn part with smooth edges, copied like a whole image
  // (geometry is not filtered on every renderer, and its edges would be stair-stepped).
  if (!whole && upright && item.fillMethod == FillMethod::Radial360 && item.sprite) {
    const float x0 = std::round(r.xMin), x1 = std::round(r.xMax), y0 = std::round(h - r.yMax),
                y1 = std::round(h - r.yMin);
    if (SDL_Texture* fill = _radial.Get(item, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0))) {
      SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
      SDL_SetTextureColorMod(fill, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(fill, c.a);
      SDL_RenderCopyF(renderer, fill, nullptr, &dst);
      return;
    }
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

void InterfaceRenderer::DrawSliced(SDL_Renderer* renderer, SDL_Texture* tex, const UiDrawItem& item, float h) {
  const Sprite& s = *item.sprite;
  const Rect& r = item.rect;
  // Shown size of each border: the largest border is drawn sliceBorder pixels, the others in
  // proportion, and together never more than the rectangle.
  const int most = std::max({s.borderLeft, s.borderBottom, s.borderRight, s.borderTop, 1});
  float k = item.sliceBorder / static_cast<float>(most);
  const float across = static_cast<float>(s.borderLeft + s.borderRight),
              up = static_cast<float>(s.borderBottom + s.borderTop);
  if (across > 0) k = std::min(k, r.width() / across);
  if (up > 0) k = std::min(k, r.height() / up);
  // Edges on whole pixels, shared by neighbouring pieces: no seam and no overlap between them.
  const float xs[4] = {std::round(r.xMin), std::round(r.xMin + s.borderLeft * k),
                       std::round(r.xMax - s.borderRight * k), std::round(r.xMax)};
  const float ys[4] = {std::round(h - r.yMax), std::round(h - r.yMax + s.borderTop * k),
                       std::round(h - r.yMin - s.borderBottom * k), std::round(h - r.yMin)};
  const int us[4] = {0, s.borderLeft, s.pixelWidth - s.borderRight, s.pixelWidth};
  const int vs[4] = {0, s.borderTop, s.pixelHeight - s.borderBottom, s.pixelHeight};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      SDL_Rect src{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
      SDL_FRect dst{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
      SDL_RenderCopyF(renderer, tex, &src, &dst);
    }
}

void InterfaceRenderer::DrawText(SDL_Renderer* renderer, const UiDrawItem& item, float h) {
  if (item.text.empty() || item.fontSize < 1) return;
  const int a = static_cast<int>(item.alignment);
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  const Rect& r = item.rect;
  int wrap = static_cast<int>(std::ceil(std::max(1.0f, r.width())));
  LabelCache::Label label =
      _labels.Get(item.source ? static_cast<const void*>(item.source) : item.text.data(), item.textVersion, item.text,
                  static_cast<int>(std::lround(item.fontSize)), item.bold, wrap, column, item.overflow);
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
