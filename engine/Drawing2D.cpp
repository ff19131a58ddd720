#include "platform/Drawing2D.h"

#include <algorithm>
#include <cmath>

#include "core/MathUtil.h"
#include "core/PortableMath.h"
#include "engine/Engine.h"
#include "engine/VisibilitySystem.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"

SortingLayer SortingLayerFromName(const std::string& name) {
  if (name == "Background") return SortingLayer::Background;
  if (name == "Player") return SortingLayer::Player;
  return SortingLayer::Default;
}

// Camera ---------------------------------------------------------------------------------------
Camera::~Camera() = default;

Camera* Camera::main() { return Engine::HasCurrent() ? Engine::Current().visibility().mainCamera() : nullptr; }

void Camera::OnAttached() { engine().visibility().AddCamera(*this); }
void Camera::OnDetaching() { engine().visibility().RemoveCamera(*this); }

Rect Camera::ViewRect() const {
  Vector3 c = transform().position();
  float halfH = orthographicSize;
  float aspect = Screen::height() > 0 ? static_cast<float>(Screen::width()) / Screen::height() : 1.0f;
  float halfW = halfH * aspect;
  return {c.x - halfW, c.y - halfH, c.x + halfW, c.y + halfH};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Rect v = ViewRect();
  float w = static_cast<float>(std::max(1, Screen::width()));
  float h = static_cast<float>(std::max(1, Screen::height()));
  return {v.xMin + screen.x / w * v.width(), v.yMin + screen.y / h * v.height(), 0};
}

namespace {
Vector3 ToScreen(Vector3 world, const Rect& v) {
  return {(world.x - v.xMin) / v.width() * Screen::width(), (world.y - v.yMin) / v.height() * Screen::height(), 0};
}
}  // namespace

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ToScreen(world, ViewRect()); }

Rect Camera::WorldToScreenRect(const Rect& world) const {
  const Rect v = ViewRect();
  const Vector3 lo = ToScreen({world.xMin, world.yMin, 0}, v), hi = ToScreen({world.xMax, world.yMax, 0}, v);
  return {lo.x, lo.y, hi.x, hi.y};
}

// Renderers ------------------------------------------------------------------------------------
Renderer::~Renderer() = default;
void Renderer::OnAttached() { engine().visibility().Add(*this); }
void Renderer::OnDetaching() { engine().visibility().Remove(*this); }
void Renderer::OnActiveInHierarchyChanged(bool active) {
  if (active) engine().visibility().NoteActivated(*this);
}

Vector3 Renderer::DrawnPosition() const {
  const Transform& own = transform();
  Vector3 p = own.position();
  for (const Transform* t = &own; t; t = t->parent()) {
    if (!t->gameObject().hasBody()) continue;
    const Rigidbody2D* body = t->gameObject().GetComponent<Rigidbody2D>();
    if (!body) continue;
    Vector2 shift = body->interpolatedPosition() - t->position().XY();
    return {p.x + shift.x, p.y + shift.y, p.z};
  }
  return p;
}

namespace {
// Axis-aligned bounds of a size×scale box rotated about its centre.
Rect RotatedBounds(Vector3 centre, Vector2 extent, float degrees) {
  // Most drawings are upright: cos 0 = 1 and sin 0 = 0 exactly, as the functions give.
  float c = 1, s = 0;
  if (degrees != 0) {
    double sd, cd;
    PortableMath::SinCos(static_cast<double>(degrees * 3.14159265f / 180.0f), sd, cd);
    c = std::fabs(static_cast<float>(cd));
    s = std::fabs(static_cast<float>(sd));
  }
  float hw = 0.5f * (extent.x * c + extent.y * s);
  float hh = 0.5f * (extent.x * s + extent.y * c);
  return {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
}
}  // namespace

Rect SpriteRenderer::WorldBounds() const {
  const Transform& t = gameObject().transform();
  const std::uint64_t pose = t.poseMark();
  const Vector2 size = sprite ? sprite->size : Vector2{1, 1};
  if (pose == _boundsPose && size.x == _boundsSize.x && size.y == _boundsSize.y) return _bounds;
  Vector3 position, s;
  float rotation;
  t.GetWorldPose(position, rotation, s);
  _bounds = RotatedBounds(position, {std::fabs(size.x * s.x), std::fabs(size.y * s.y)}, rotation);
  _boundsSize = size;
  _boundsPose = pose;
  return _bounds;
}

Rect RingRenderer::WorldBounds() const {
  Vector3 p = DrawnPosition();
  float r = radius + thickness;
  return {p.x - r, p.y - r, p.x + r, p.y + r};
}

Rect GradientRenderer::WorldBounds() const {
  Vector3 p = DrawnPosition();
  return {p.x - size.x / 2, p.y - size.y / 2, p.x + size.x / 2, p.y + size.y / 2};
}

void ParticleRenderer::Allocate(std::size_t capacity) {
  _pool.particles.assign(capacity, Particle{});
  _pool.next = 0;
  UpdateBounds();
}

Particle* ParticleRenderer::Emit(const Particle& p) {
  if (_pool.particles.empty()) return nullptr;
  PlaceLayer();
  // A dead slot from where the last search stopped; otherwise the oldest live particle.
  const std::size_t n = _pool.particles.size();
  std::size_t pick = n;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = (_pool.next + k) % n;
    if (!_pool.particles[i].alive) {
      pick = i;
      break;
    }
  }
  if (pick == n) {
    pick = 0;
    float oldest = -1;
    for (std::size_t i = 0; i < n; ++i) {
      float done = _pool.particles[i].life > 0 ? _pool.particles[i].age / _pool.particles[i].life : 1;
      if (done > oldest) oldest = done, pick = i;
    }
  }
  Particle& slot = _pool.particles[pick];
  _pool.boundsCurrent = false;  // grown below, not gathered
  slot = p;
  slot.age = 0;
  slot.alive = true;
  _pool.next = (pick + 1) % n;
  Rect& b = _pool.bounds;
  float r = std::max(p.startSize, p.endSize) / 2;
  if (aliveCount() == 1) b = {p.position.x - r, p.position.y - r, p.position.x + r, p.position.y + r};
  b = {std::min(b.xMin, p.position.x - r), std::min(b.yMin, p.position.y - r), std::max(b.xMax, p.position.x + r),
       std::max(b.yMax, p.position.y + r)};
  return &slot;
}

std::size_t ParticleRenderer::aliveCount() const {
  std::size_t n = 0;
  for (const Particle& p : _pool.particles) n += p.alive ? 1 : 0;
  return n;
}

void ParticleRenderer::Clear() {
  PlaceLayer();
  for (Particle& p : _pool.particles) p.alive = false;
  UpdateBounds();
}

namespace {
// Grows `b` (or starts it, when `any` is still false) by a live particle's extent.
inline void Include(Rect& b, bool& any, const Particle& p) {
  const float r = std::max(p.startSize, p.endSize) / 2;
  const Rect q{p.position.x - r, p.position.y - r, p.position.x + r, p.position.y + r};
  if (!any) b = q, any = true;
  b = {std::min(b.xMin, q.xMin), std::min(b.yMin, q.yMin), std::max(b.xMax, q.xMax), std::max(b.yMax, q.yMax)};
}
}  // namespace

// The bounds are gathered in the same pass as the motion: the pool is walked once a frame.
void ParticleRenderer::Advance(float dt) {
  if (!simulate) {
    // A layer waiting to be placed gets its bounds when placed.
    if (!_pool.boundsCurrent && !_pool.layerPending) UpdateBounds();
    return;
  }
  PlaceLayer();
  // Nothing alive and nothing emitted since: nothing moves, and the bounds stay nowhere.
  if (_pool.boundsCurrent && !_pool.anyAlive) return;
  bool any = false;
  Rect b = kNowhere;
  for (Particle& p : _pool.particles) {
    if (!p.alive) continue;
    p.age += dt;
    if (p.age >= p.life) {
      p.alive = false;
      continue;
    }
    p.velocity += gravity * dt;
    if (p.drag > 0) p.velocity = p.velocity * std::max(0.0f, 1 - p.drag * dt);
    p.position += p.velocity * dt;
    Include(b, any, p);
  }
  _pool.bounds = b;
  _pool.boundsCurrent = true;
  _pool.anyAlive = any;
}

void ParticleRenderer::OnFrame() { Advance(Time::deltaTime()); }

void ParticleRenderer::SetLayerHomes(std::vector<float> home) {
  _pool.layerHomes = std::move(home);
  _pool.layerPending = false;
}

void ParticleRenderer::PlaceLayerNow() const {
  _pool.layerPending = false;
  const Rect& area = _pool.layerArea;
  for (std::size_t i = 0; i < _pool.particles.size() && 2 * i + 1 < _pool.layerHomes.size(); ++i) {
    float y = Math::Fmod(_pool.layerHomes[2 * i + 1] * area.height() - _pool.layerScroll, area.height());
    if (y < 0) y += area.height();
    _pool.particles[i].position = {area.xMin + _pool.layerHomes[2 * i] * area.width(), area.yMin + y};
    _pool.particles[i].alive = true;
  }
  UpdateBounds();
}

void ParticleRenderer::UpdateBounds() const {
  bool any = false;
  Rect b = kNowhere;
  for (const Particle& p : _pool.particles)
    if (p.alive) Include(b, any, p);
  _pool.bounds = b;
  _pool.boundsCurrent = true;
  _pool.anyAlive = any;
}

Rect TrailRenderer::WorldBounds() const {
  Vector3 p = gameObject().transform().position();
  Rect r{p.x, p.y, p.x, p.y};
  for (auto& pt : _points) {
    r.xMin = std::min(r.xMin, pt.position.x);
    r.yMin = std::min(r.yMin, pt.position.y);
    r.xMax = std::max(r.xMax, pt.position.x);
    r.yMax = std::max(r.yMax, pt.position.y);
  }
  return r;
}

// The room for a trail's points is made at load, so a trail first drawn in play allocates nothing.
void TrailRenderer::OnCreated() { _points.reserve(kMaxPoints); }

void TrailRenderer::OnFrame() {
  if (_points.capacity() < kMaxPoints) _points.reserve(kMaxPoints);
  double now = Time::time();
  std::size_t dead = 0;
  while (dead < _points.size() && now - _points[dead].born > time) ++dead;
  if (dead) _points.erase(_points.begin(), _points.begin() + static_cast<long>(dead));
  Vector2 here = DrawnPosition().XY();
  if (_points.empty() || Vector2::Distance(_points.back().position, here) > 0.02f) {
    if (_points.size() == _points.capacity()) _points.erase(_points.begin());
    _points.push_back({here, now});
  }
}

void TrailRenderer::OnEnabledChanged(bool enabled) {
  if (!enabled) _points.clear();
}
