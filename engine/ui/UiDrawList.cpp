#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ui/UiSystemWalk.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Selectable.h"

namespace {
constexpr float Pi = 3.14159265358979f;

/// Start direction of a radial fill, radians counter-clockwise from +u.
float RadialStart(int origin) {
  switch (static_cast<Origin360>(origin)) {
    case Origin360::Bottom: return -Pi / 2;
    case Origin360::Right: return 0;
    case Origin360::Top: return Pi / 2;
    case Origin360::Left: return Pi;
  }
  return -Pi / 2;
}

/// Where the ray from the centre at `angle` leaves the unit square.
Vector2 SquareEdge(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float k = 0.5f / std::max(std::fabs(c), std::fabs(s));
  return {0.5f + c * k, 0.5f + s * k};
}

void FitAspect(Rect& box, const Sprite* sprite) {
  if (!sprite) return;
  float sw = sprite->pixelWidth > 0 ? static_cast<float>(sprite->pixelWidth) : sprite->size.x;
  float sh = sprite->pixelHeight > 0 ? static_cast<float>(sprite->pixelHeight) : sprite->size.y;
  if (sw <= 0 || sh <= 0 || box.width() <= 0 || box.height() <= 0) return;
  float aspect = sw / sh;
  float cx = (box.xMin + box.xMax) * 0.5f, cy = (box.yMin + box.yMax) * 0.5f;
  float w = box.width(), h = box.height();
  if (w / h > aspect)
    w = h * aspect;
  else
    h = w / aspect;
  box = {cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f};
}
}  // namespace

void BuildFillFan(FillMethod method, float amount, int origin, bool clockwise, std::vector<Vector2>& out) {
  out.clear();
  if (method == FillMethod::None) amount = 1;
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0) return;
  auto box = [&](float u0, float v0, float u1, float v1) {
    out.push_back({u0, v0});
    out.push_back({u1, v0});
    out.push_back({u1, v1});
    out.push_back({u0, v1});
  };
  switch (method) {
    case FillMethod::None: box(0, 0, 1, 1); return;
    case FillMethod::Horizontal:
      if (static_cast<OriginHorizontal>(origin) == OriginHorizontal::Right)
        box(1 - amount, 0, 1, 1);
      else
        box(0, 0, amount, 1);
      return;
    case FillMethod::Vertical:
      if (static_cast<OriginVertical>(origin) == OriginVertical::Top)
        box(0, 1 - amount, 1, 1);
      else
        box(0, 0, 1, amount);
      return;
    case FillMethod::Radial360: {
      float start = RadialStart(origin);
      float sweep = amount * 2 * Pi;
      float dir = clockwise ? -1.0f : 1.0f;
      out.push_back({0.5f, 0.5f});
      out.push_back(SquareEdge(start));
      // Corners crossed on the way, in sweep order: the fan follows the square's outline.
      float corners[4];
      int n = 0;
      for (int k = 0; k < 4; ++k) {
        float corner = Pi / 4 + k * Pi / 2;
        float rel = std::fmod((corner - start) * dir, 2 * Pi);
        if (rel < 0) rel += 2 * Pi;
        if (rel > 1e-6f && rel < sweep - 1e-6f) corners[n++] = rel;
      }
      for (int i = 1; i < n; ++i)  // at most four values
        for (int j = i; j > 0 && corners[j - 1] > corners[j]; --j) std::swap(corners[j - 1], corners[j]);
      for (int k = 0; k < n; ++k) out.push_back(SquareEdge(start + dir * corners[k]));
      out.push_back(SquareEdge(start + dir * sweep));
      return;
    }
  }
}

namespace {
// Bilinear sample of an RGBA8 sprite at unit coordinates (u right, v up), edges clamped.
void SampleSprite(const Sprite& s, float u, float v, float out[4]) {
  const int w = s.pixelWidth, h = s.pixelHeight;
  const std::vector<unsigned char>& pixels = s.Pixels();
  const float x = std::clamp(u * w - 0.5f, 0.0f, static_cast<float>(w - 1));
  const float y = std::clamp((1 - v) * h - 0.5f, 0.0f, static_cast<float>(h - 1));
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int px, int py, int c) {
    return static_cast<float>(pixels[(static_cast<std::size_t>(py) * w + px) * 4 + c]);
  };
  for (int c = 0; c < 4; ++c) {
    const float top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * fx;
    const float bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * fx;
    out[c] = top + (bottom - top) * fy;
  }
}

// Distance in pixels from a point at radius r to the ray `delta` radians away from it.
float RayDistance(float r, float delta) { return delta >= Pi / 2 ? r : r * std::sin(delta); }
}  // namespace

void RenderRadialFill(const Sprite& sprite, int width, int height, float amount, int origin, bool clockwise,
                      std::vector<unsigned char>& rgba) {
  width = std::max(1, width);
  height = std::max(1, height);
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  amount = std::clamp(amount, 0.0f, 1.0f);
  const bool hasPixels = sprite.pixelWidth > 0 && sprite.pixelHeight > 0 &&
                         sprite.Pixels().size() >= static_cast<std::size_t>(sprite.pixelWidth) * sprite.pixelHeight * 4;
  if (amount <= 0) return;
  const float sweep = amount * 2 * Pi, start = RadialStart(origin), dir = clockwise ? -1.0f : 1.0f;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      const float u = (static_cast<float>(px) + 0.5f) / static_cast<float>(width);
      const float v = 1 - (static_cast<float>(py) + 0.5f) / static_cast<float>(height);
      float c[4] = {255, 255, 255, 255};
      if (hasPixels) SampleSprite(sprite, u, v, c);
      if (c[3] <= 0) continue;
      float coverage = 1;
      if (amount < 1) {
        const float dx = (u - 0.5f) * static_cast<float>(width), dy = (v - 0.5f) * static_cast<float>(height);
        const float r = std::sqrt(dx * dx + dy * dy);
        float rel = std::fmod((std::atan2(dy, dx) - start) * dir, 2 * Pi);
        if (rel < 0) rel += 2 * Pi;
        // Signed distance to the sector: positive inside, to the nearer of its two edges.
        const bool inside = rel <= sweep;
        const float toStart = RayDistance(r, inside ? rel : 2 * Pi - rel);
        const float toEnd = RayDistance(r, std::fabs(rel - sweep));
        const float d = inside ? std::min(toStart, toEnd) : -std::min(toStart, toEnd);
        coverage = std::clamp(0.5f + d, 0.0f, 1.0f);
      }
      unsigned char* out = &rgba[(static_cast<std::size_t>(py) * width + px) * 4];
      for (int k = 0; k < 3; ++k) out[k] = static_cast<unsigned char>(std::lround(c[k]));
      out[3] = static_cast<unsigned char>(std::lround(c[3] * coverage));
    }
}

bool FillCovers(FillMethod method, float amount, int origin, bool clockwise, Vector2 uv) {
  if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) return false;
  if (method == FillMethod::None) return true;
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0) return false;
  switch (method) {
    case FillMethod::None: return true;
    case FillMethod::Horizontal:
      return static_cast<OriginHorizontal>(origin) == OriginHorizontal::Right ? uv.x >= 1 - amount : uv.x <= amount;
    case FillMethod::Vertical:
      return static_cast<OriginVertical>(origin) == OriginVertical::Top ? uv.y >= 1 - amount : uv.y <= amount;
    case FillMethod::Radial360: {
      float dx = uv.x - 0.5f, dy = uv.y - 0.5f;
      if (dx == 0 && dy == 0) return true;
      float rel = (std::atan2(dy, dx) - RadialStart(origin)) * (clockwise ? -1.0f : 1.0f);
      rel = std::fmod(rel, 2 * Pi);
      if (rel < 0) rel += 2 * Pi;
      return rel <= amount * 2 * Pi;
    }
  }
  return false;
}

void BuildUiDrawList(UiDrawList& out) {
  out.items.clear();
  if (UiSystem* system = UiSystem::IfExists()) BuildUiDrawList(*system, out);
}

void BuildUiDrawList(UiSystem& ui, UiDrawList& out) {
  out.items.clear();
  UiSystem* system = &ui;
  // Graphics tinted by a control.
  auto& tints = system->tintScratch;
  tints.clear();
  for (const Selectable* s : system->selectables())
    if (s->isActiveAndEnabled())
      if (const Graphic* g = s->ResolvedTargetGraphic()) tints.emplace_back(g, s);

  system->Walk([&](const UiNode& n) {
    if (n.alpha <= 0) return false;  // the whole subtree is transparent
    for (auto& comp : n.object->components()) {
      auto* g = dynamic_cast<const Graphic*>(comp.get());
      if (!g || !g->enabled()) continue;
      Color color = g->color();
      for (auto& [graphic, s] : tints)
        if (graphic == g) color = MultiplyColor(color, s->CurrentTint());
      color.a *= n.alpha;
      if (color.a <= 0) continue;

      UiDrawItem item;
      item.source = g;
      item.object = n.object;
      item.color = color;
      item.clipped = n.clipped;
      item.clip = n.clip;
      UiLayout::ToScreenBox(n.toScreen, n.local, item.rect, item.rotation);
      if (auto* image = dynamic_cast<const Image*>(g)) {
        item.kind = UiDrawKind::Image;
        item.sprite = image->sprite.get();
        item.fillMethod = image->fillMethod;
        item.fillAmount = image->fillMethod == FillMethod::None ? 1 : image->fillAmount();
        item.fillOrigin = image->fillOrigin;
        item.fillClockwise = image->fillClockwise;
        item.preserveAspect = image->preserveAspect;
        if (item.fillMethod != FillMethod::None && item.fillAmount <= 0) continue;
        if (image->preserveAspect) FitAspect(item.rect, item.sprite);
        if (const Sprite* sp = item.sprite; image->sliced && item.fillMethod == FillMethod::None && sp) {
          const int border = std::max({sp->borderLeft, sp->borderBottom, sp->borderRight, sp->borderTop});
          const float scale = std::sqrt(n.toScreen.c * n.toScreen.c + n.toScreen.d * n.toScreen.d);
          if (border > 0)
            item.sliceBorder = (image->sliceBorder > 0 ? image->sliceBorder : static_cast<float>(border)) * scale;
        }
      } else if (auto* text = dynamic_cast<const Text*>(g)) {
        if (text->text().empty()) continue;
        item.kind = UiDrawKind::Text;
        item.text = text->text();
        item.fontSize = text->fontSize() * std::sqrt(n.toScreen.c * n.toScreen.c + n.toScreen.d * n.toScreen.d);
        item.alignment = text->alignment();
        item.overflow = text->overflow();
        item.bold = text->bold();
        item.textVersion = text->version();
      } else if (auto* picture = dynamic_cast<const RawImage*>(g)) {
        item.kind = UiDrawKind::Picture;
        item.sprite = picture->texture.get();
      } else {
        continue;
      }
      out.items.push_back(item);
    }
    return true;
  });
}

UiDrawList BuildUiDrawList() {
  UiDrawList list;
  BuildUiDrawList(list);
  return list;
}
