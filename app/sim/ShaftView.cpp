#include "app/sim/ShaftView.h"

#include <algorithm>
#include <cmath>

#include "effects/ObstacleHints.h"
#include "game/GameManager.h"
#include "game/Tuning.h"
#include "level/Collectable.h"
#include "level/InstantDeath.h"
#include "level/ScreenColliders.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Scene.h"
#include "player/Player.h"
#include "powerups/BasePowerUp.h"

namespace {
/// Height between the rows read from two hints, world units.
constexpr float kHintRowSpacing = 1.2f;

Vector2 Rotate(Vector2 v, float c, float s) { return {c * v.x - s * v.y, s * v.x + c * v.y}; }

/// The collider's shape in world space, posed by its object's transform (a static collider's
/// body catches up with its transform only at the next step).
bool Shape(const Collider2D& collider, ShapeView& out) {
  ColliderShape2D shape;
  if (!collider.BuiltShape(shape)) return false;
  const Transform& t = collider.gameObject().transform();
  const Vector3 p = t.position();
  const float a = t.rotation() * 3.14159265358979f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  const Vector2 origin{p.x, p.y};
  out.bounciness = collider.bounciness();
  if (shape.circle) {
    out.circle = true;
    out.centre = origin + Rotate(shape.centre, c, s);
    out.radius = shape.radius;
    out.lo = out.centre - Vector2{out.radius, out.radius};
    out.hi = out.centre + Vector2{out.radius, out.radius};
    return true;
  }
  out.circle = false;
  out.radius = shape.radius;
  out.count = std::min(shape.count, 8);
  out.lo = {1e30f, 1e30f};
  out.hi = {-1e30f, -1e30f};
  for (int i = 0; i < out.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    Vector2 v = origin + Rotate(shape.vertices[k], c, s);
    out.vertices[k] = v;
    out.normals[k] = Rotate(shape.normals[k], c, s);
    out.lo = {std::min(out.lo.x, v.x), std::min(out.lo.y, v.y)};
    out.hi = {std::max(out.hi.x, v.x), std::max(out.hi.y, v.y)};
  }
  out.lo = out.lo - Vector2{out.radius, out.radius};
  out.hi = out.hi + Vector2{out.radius, out.radius};
  return true;
}
}  // namespace

void ShaftViewReader::Collect() {
  _colliders.clear();
  _hints = nullptr;
  Player* player = GameManager::Player();
  auto& comps = Scene::Current().components();
  _componentCount = comps.size();
  for (Component* comp : comps) {
    if (auto* hints = dynamic_cast<ObstacleHints*>(comp)) _hints = hints;
    auto* c = dynamic_cast<Collider2D*>(comp);
    if (!c) continue;
    GameObject& o = c->gameObject();
    if (player && &o == &player->gameObject()) continue;
    if (o.layer() == ScreenColliders::DeathColliderLayer) continue;  // the frame is known exactly
    if (o.GetComponent<InstantDeath>())
      _colliders.push_back({c, ShapeView::Kind::Deadly});
    else if (o.GetComponent<Collectable>())
      _colliders.push_back({c, ShapeView::Kind::Coin});
    else if (o.GetComponent<BasePowerUp>())
      _colliders.push_back({c, ShapeView::Kind::PowerUp});
    else if (!c->isTrigger())
      _colliders.push_back({c, ShapeView::Kind::Solid});
  }
}

void ShaftViewReader::AddHints(ShaftView& v) const {
  if (!_hints) return;
  // Just beyond the top death line: the lanes see the row, the look ahead never meets it. A
  // hint shows which obstacle comes first (the nearer, the brighter), not how far up it is: the
  // rows are stacked in that order, far enough apart for the lanes to tell them apart.
  float y = v.cameraY + v.halfHeight + ScreenColliders::TriggerOffset + 0.2f - kHintRowSpacing;
  for (const ObstacleHint& h : _hints->Hints()) {
    y += kHintRowSpacing;
    for (int i = 0; i < h.spanCount; ++i) {
      const Vector2 span = h.spans[static_cast<std::size_t>(i)];
      ShapeView s;
      s.kind = ShapeView::Kind::Solid;
      s.fromHint = true;
      s.count = 4;
      s.vertices = {Vector2{span.x, y}, Vector2{span.y, y}, Vector2{span.y, y + 0.2f}, Vector2{span.x, y + 0.2f}};
      s.normals = {Vector2{0, -1}, Vector2{1, 0}, Vector2{0, 1}, Vector2{-1, 0}};
      s.lo = {span.x, y};
      s.hi = {span.y, y + 0.2f};
      v.shapes.push_back(s);
    }
  }
}

bool ShaftViewReader::Read(ShaftView& v, bool screenOnly) {
  GameManager* gm = GameManager::Instance();
  Player* player = GameManager::Player();
  if (!gm || !player || !player->Body()) return false;
  // The pools are made at the first frame; the scene never grows after that.
  if (Scene::Current().components().size() != _componentCount) Collect();

  v.state = GameManager::GameState();
  Rigidbody2D& body = *player->Body();
  const Vector3 lp = player->transform().position();
  v.lightPosition = {lp.x, lp.y};
  v.lightDynamic = body.bodyType() == RigidbodyType2D::Dynamic;
  v.lightVelocity = v.lightDynamic ? body.velocity() : Vector2{};
  v.mass = body.mass();
  v.gravity = Physics2D::gravity() * body.gravityScale();
  v.linearDamping = body.linearDamping();
  ColliderShape2D lightShape;
  if (auto* circle = player->GetComponent<CircleCollider2D>(); circle && circle->BuiltShape(lightShape)) {
    v.lightRadius = lightShape.radius;
    v.lightBounciness = circle->bounciness();
  }
  v.fixedStep = Time::fixedDeltaTime();
  v.cameraY = gm->transform().position().y;
  v.score = GameManager::Score();
  const float climb = Tuning::ClimbSpeed(GameManager::BaseMovementSpeed(), v.score, GameManager::MaximumCameraSpeed);
  v.cameraSpeed = climb;
  const Vector2 size = ScreenColliders::Size();
  v.halfWidth = size.x * 0.5f;
  v.halfHeight = size.y * 0.5f;
  v.leftEdge = ScreenColliders::HorizontalEdge().x;
  v.rightEdge = ScreenColliders::HorizontalEdge().y;
  v.intensity = player->Intensity();
  v.hasStamina = player->HasStamina();
  v.maxSwipe = GameManager::MaximumAllowedForceVector();
  // The camera speed at release is what the touch input reads for its boost.
  v.boost = std::max(GameManager::CameraMovementSpeed() / (2 * GameManager::BaseMovementSpeed()), 1.0f);

  v.shapes.clear();
  for (const Watched& w : _colliders) {
    if (!w.collider->isActiveAndEnabled()) continue;
    ShapeView s;
    s.kind = w.kind;
    s.id = w.collider;
    if (w.kind == ShapeView::Kind::PowerUp) {
      auto* p = w.collider->gameObject().GetComponent<BasePowerUp>();
      if (!p || !p->IsSpawned() || p->IsUsed()) continue;
    }
    if (!Shape(*w.collider, s)) continue;
    // What the screen shows: nothing wholly above its top edge or below its bottom edge.
    if (screenOnly && (s.lo.y > v.cameraY + v.halfHeight || s.hi.y < v.cameraY - v.halfHeight)) continue;
    v.shapes.push_back(s);
  }
  if (screenOnly) AddHints(v);
  return true;
}
