#include "engine/sdl/WorldRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/TextureCache.h"
#include "platform/Content.h"
#include "platform/GameObject.h"

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Rotations this close to a whole turn draw as axis-aligned copies (the cheaper, filtered path).
bool Upright(float degrees) {
  float r = std::fmod(std::fabs(degrees), 360.0f);
  return r < 0.01f || r > 359.99f;
}
}  // namespace

WorldRenderer::WorldRenderer(TextureCache& textures) : _textures(textures) {
  _order.reserve(2048);
  _vertices.reserve(1024);
  _indices.reserve(1536);
}

void WorldRenderer::Draw(SDL_Renderer* renderer, const std::vector<Renderer*>& drawings, const Camera* camera,
                         int width, int height, double now) {
  _drawn = 0;
  Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_RenderClear(renderer);
  if (!camera) return;

  WorldToPixels map{camera->ViewRect(), static_cast<float>(width), static_cast<float>(height)};
  _order.clear();
  for (Renderer* r : drawings)
    if (r->enabled() && r->gameObject().activeInHierarchy() && r->WorldBounds().Overlaps(map.view))
      _order.push_back(r);
  std::stable_sort(_order.begin(), _order.end(), [](const Renderer* a, const Renderer* b) {
    if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
    return a->sortingOrder < b->sortingOrder;
  });
  for (Renderer* r : _order) {
    if (auto* s = dynamic_cast<SpriteRenderer*>(r))
      DrawSprite(renderer, *s, map);
    else if (auto* t = dynamic_cast<TrailRenderer*>(r))
      DrawTrail(renderer, *t, map, now);
    else
      continue;
    ++_drawn;
  }
}

void WorldRenderer::DrawSprite(SDL_Renderer* renderer, const SpriteRenderer& s, const WorldToPixels& map) {
  if (!s.sprite || s.color.a <= 0) return;
  SDL_Texture* tex = _textures.Get(*s.sprite);
  if (!tex) return;
  const Transform& t = s.gameObject().transform();
  Vector3 pos = s.DrawnPosition();
  Vector3 scale = t.lossyScale();
  float w = s.sprite->size.x * scale.x, h = s.sprite->size.y * scale.y;
  if (w == 0 || h == 0) return;
  float degrees = t.rotation();
  SDL_Color c = ToSdl(s.color);

  if (Upright(degrees) && w > 0 && h > 0) {
    SDL_FPoint topLeft = map({pos.x - w / 2, pos.y + h / 2});
    SDL_FRect dst{topLeft.x, topLeft.y, w * map.scale(), h * map.scale()};
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyF(renderer, tex, nullptr, &dst);
    return;
  }
  // Rotated or mirrored: a textured quad.
  float rad = degrees * 3.14159265f / 180.0f;
  float cs = std::cos(rad), sn = std::sin(rad);
  const Vector2 corners[4] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    float lx = corners[i].x * w, ly = corners[i].y * h;
    Vector2 world{pos.x + lx * cs - ly * sn, pos.y + lx * sn + ly * cs};
    v[i] = {map(world), c, uv[i]};
  }
  static const int quad[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderGeometry(renderer, tex, v, 4, quad, 6);
}

void WorldRenderer::DrawTrail(SDL_Renderer* renderer, const TrailRenderer& trail, const WorldToPixels& map,
                              double now) {
  const auto& pts = trail.points();
  if (pts.empty() || trail.time <= 0) return;
  // The glow disc's middle column across the ribbon (u fixed, v from edge to edge) softens it.
  static const SpriteRef soft = ContentLibrary::Sprite("glow_disc");
  SDL_Texture* tex = _textures.Get(*soft);

  _vertices.clear();
  _indices.clear();
  Vector2 head = trail.DrawnPosition().XY();
  const std::size_t n = pts.size() + 1;
  for (std::size_t i = 0; i < n; ++i) {
    bool isHead = i == pts.size();
    Vector2 p = isHead ? head : pts[i].position;
    float age = isHead ? 0.0f : static_cast<float>((now - pts[i].born) / trail.time);
    age = std::clamp(age, 0.0f, 1.0f);
    Vector2 prev = i > 0 ? (i - 1 < pts.size() ? pts[i - 1].position : head) : p;
    Vector2 next = i + 1 < n ? (i + 1 < pts.size() ? pts[i + 1].position : head) : p;
    Vector2 dir = (next - prev).Normalized();
    if (dir.SqrMagnitude() == 0) dir = {0, 1};
    Vector2 normal{-dir.y, dir.x};
    float half = 0.5f * (trail.startWidth + (trail.endWidth - trail.startWidth) * age);
    SDL_Color c = ToSdl(Mix(trail.startColor, trail.endColor, age));
    _vertices.push_back({map(p + normal * half), c, {0.5f, 0.0f}});
    _vertices.push_back({map(p - normal * half), c, {0.5f, 1.0f}});
    if (i > 0) {
      int a = static_cast<int>(2 * (i - 1));
      _indices.insert(_indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
  }
  if (_indices.empty()) return;
  // The vertex colours tint; sprites may have left a colour modulation on the shared texture.
  if (tex) {
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  SDL_RenderGeometry(renderer, tex, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                     static_cast<int>(_indices.size()));
}
