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
  // Enough for the largest particle pool and ring of a frame, so drawing never allocates.
  _vertices.reserve(4096);
  _indices.reserve(6144);
}

void WorldRenderer::Draw(SDL_Renderer* renderer, const std::vector<Renderer*>& drawings, const Camera* camera,
                         int width, int height, double now) {
  _drawn = 0;
  Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_RenderFillRect(renderer, nullptr);  // the game's area only, not the bars beside it
  if (!camera) return;

  WorldToPixels map{camera->ViewRect(), static_cast<float>(width), static_cast<float>(height)};
  _order.clear();
  for (Renderer* r : drawings)
    if (r->enabled() && r->gameObject().activeInHierarchy() && r->WorldBounds().Overlaps(map.view)) _order.push_back(r);
  std::stable_sort(_order.begin(), _order.end(), [](const Renderer* a, const Renderer* b) {
    if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
    return a->sortingOrder < b->sortingOrder;
  });
  for (Renderer* r : _order) {
    if (auto* s = dynamic_cast<SpriteRenderer*>(r))
      DrawSprite(renderer, *s, map);
    else if (auto* t = dynamic_cast<TrailRenderer*>(r))
      DrawTrail(renderer, *t, map, now);
    else if (auto* p = dynamic_cast<ParticleRenderer*>(r))
      DrawParticles(renderer, *p, map);
    else if (auto* g = dynamic_cast<RingRenderer*>(r))
      DrawRing(renderer, *g, map);
    else if (auto* g = dynamic_cast<GradientRenderer*>(r))
      DrawGradient(renderer, *g, map);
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
  const bool stretched = s.stretch.x != 1 || s.stretch.y != 1;

  if (!stretched && Upright(degrees) && w > 0 && h > 0) {
    SDL_FPoint topLeft = map({pos.x - w / 2, pos.y + h / 2});
    SDL_FRect dst{topLeft.x, topLeft.y, w * map.scale(), h * map.scale()};
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyF(renderer, tex, nullptr, &dst);
    return;
  }
  // Rotated, mirrored or stretched: a textured quad.
  float rad = degrees * 3.14159265f / 180.0f;
  float cs = std::cos(rad), sn = std::sin(rad);
  // The stretch acts in its own direction, after the object's rotation.
  float srad = s.stretchDegrees * 3.14159265f / 180.0f;
  float sc = std::cos(srad), ss = std::sin(srad);
  const Vector2 corners[4] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) {
    float lx = corners[i].x * w, ly = corners[i].y * h;
    Vector2 q{lx * cs - ly * sn, lx * sn + ly * cs};
    if (stretched) {
      float a = (q.x * sc + q.y * ss) * s.stretch.x, b = (-q.x * ss + q.y * sc) * s.stretch.y;
      q = {a * sc - b * ss, a * ss + b * sc};
    }
    Vector2 world{pos.x + q.x, pos.y + q.y};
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

void WorldRenderer::AddArc(Vector2 centre, float inner, float outer, float a0, float a1, SDL_Color c,
                           const WorldToPixels& map) {
  // About one segment per 6 degrees keeps the edge round at phone sizes.
  int segments = std::max(2, static_cast<int>(std::ceil((a1 - a0) / 0.105f)));
  int base = static_cast<int>(_vertices.size());
  for (int i = 0; i <= segments; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
    Vector2 d{std::sin(a), std::cos(a)};  // clockwise from the top
    _vertices.push_back({map(centre + d * outer), c, {0, 0}});
    _vertices.push_back({map(centre + d * inner), c, {0, 0}});
    if (i > 0) {
      int k = base + 2 * (i - 1);
      _indices.insert(_indices.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
    }
  }
}

void WorldRenderer::DrawRing(SDL_Renderer* renderer, const RingRenderer& ring, const WorldToPixels& map) {
  constexpr float kTurn = 6.2831853f;
  Vector2 centre = ring.DrawnPosition().XY();
  float inner = std::max(0.0f, ring.radius - ring.thickness / 2), outer = ring.radius + ring.thickness / 2;
  float fill = std::clamp(ring.fill, 0.0f, 1.0f);
  _vertices.clear();
  _indices.clear();
  if (ring.color.a > 0 && fill > 0) AddArc(centre, inner, outer, 0, kTurn * fill, ToSdl(ring.color), map);
  if (ring.trackColor.a > 0 && fill < 1) AddArc(centre, inner, outer, kTurn * fill, kTurn, ToSdl(ring.trackColor), map);
  if (_indices.empty()) return;
  // Untextured geometry blends by the draw blend mode (the clear left it off).
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer, nullptr, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                     static_cast<int>(_indices.size()));
}

void WorldRenderer::DrawGradient(SDL_Renderer* renderer, const GradientRenderer& g, const WorldToPixels& map) {
  // Horizontal bands of solid colour, about 20 pixels each: rectangle fills are as cheap as a
  // clear on every renderer, where a screen-high shaded triangle is slow on the software one. At
  // the gentle slopes of a backdrop or a flash the steps do not show.
  Vector2 c = g.DrawnPosition().XY();
  SDL_FPoint topLeft = map({c.x - g.size.x / 2, c.y + g.size.y / 2});
  SDL_FPoint bottomRight = map({c.x + g.size.x / 2, c.y - g.size.y / 2});
  const float height = bottomRight.y - topLeft.y, width = bottomRight.x - topLeft.x;
  if (height <= 0 || width <= 0) return;
  const int bands = std::clamp(static_cast<int>(height / 20), 2, 96);
  const bool opaque = g.topColor.a >= 1 && g.bottomColor.a >= 1;
  SDL_SetRenderDrawBlendMode(renderer, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // Band edges fall on whole rows of the output, which a game screen shown larger (a watched
  // run) does not share with the game's pixels: edges on the game's rows, scaled, leave rows
  // between bands that neither covers. Each band starts a fifth of a row below its edge and is
  // as much longer: the software renderer rounds its scaled top and height down to that row and
  // that count, and a renderer that fills the rows whose centres it covers fills the same rows.
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer, &scaleX, &scaleY);
  for (int i = 0; i < bands; ++i) {
    float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(bands);
    SDL_Color col = ToSdl(Mix(g.topColor, g.bottomColor, t));
    if (col.a == 0) continue;
    float y0 = std::floor((topLeft.y + height * static_cast<float>(i) / static_cast<float>(bands)) * scaleY);
    float y1 = std::floor((topLeft.y + height * static_cast<float>(i + 1) / static_cast<float>(bands)) * scaleY);
    SDL_FRect band{topLeft.x, (y0 + 0.2f) / scaleY, width, (y1 - y0 + 0.2f) / scaleY};
    SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, col.a);
    SDL_RenderFillRectF(renderer, &band);
  }
}

void WorldRenderer::DrawParticles(SDL_Renderer* renderer, const ParticleRenderer& pool, const WorldToPixels& map) {
  if (!pool.sprite) return;
  SDL_Texture* tex = _textures.Get(*pool.sprite);
  if (!tex) return;
  _vertices.clear();
  _indices.clear();
  const std::size_t room = _vertices.capacity() / 4;
  for (const Particle& p : pool.particles()) {
    if (!p.alive || _vertices.size() / 4 >= room) continue;
    float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
    float half = 0.5f * (p.startSize + (p.endSize - p.startSize) * t);
    if (half <= 0) continue;
    Color col = p.color;
    if (pool.simulate) col.a *= 1 - t;
    if (col.a <= 0) continue;
    SDL_Color c = ToSdl(col);
    int k = static_cast<int>(_vertices.size());
    _vertices.push_back({map({p.position.x - half, p.position.y + half}), c, {0, 0}});
    _vertices.push_back({map({p.position.x + half, p.position.y + half}), c, {1, 0}});
    _vertices.push_back({map({p.position.x + half, p.position.y - half}), c, {1, 1}});
    _vertices.push_back({map({p.position.x - half, p.position.y - half}), c, {0, 1}});
    _indices.insert(_indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  }
  if (_indices.empty()) return;
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderGeometry(renderer, tex, _vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                     static_cast<int>(_indices.size()));
}
