/*
 * Rebuilds the list of hints each frame from used obstacles whose lowest point is above the top
 * edge but within the lead distance, then lays pooled marks along that edge. OnFrame filters,
 * clamps and sorts; Draw runs even when the list is empty, because it also hides marks left from
 * the previous frame. Both work out the lead distance from the same inputs, so a mark is at its
 * faintest just where its hint first qualifies.
 */
#include "effects/ObstacleHints.h"

#include <algorithm>
#include <cmath>

#include "game/GameManager.h"
#include "game/Tuning.h"
#include "level/BaseObstacle.h"
#include "level/BouncyObstacle.h"
#include "level/HoleObstacle.h"
#include "level/ObstacleManager.h"
#include "level/RectangleObstacle.h"
#include "level/ScreenColliders.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"

namespace {
/// The world bounds of the obstacle's drawings (the wall's are its pieces).
int Spans(const BaseObstacle& obstacle, std::array<Vector2, 2>& spans, float& lowest, Color& color) {
  // The obstacle's own sprite is tried first, and its children only if that gave nothing. At most
  // two spans are kept, and the colour is that of the last one; with none, lowest stays at 1e30.
  int n = 0;
  lowest = 1e30f;
  auto add = [&](const GameObject& o) {
    const SpriteRenderer* r = o.GetComponent<SpriteRenderer>();
    if (!r || !o.activeInHierarchy() || n >= 2) return;
    const Rect b = r->WorldBounds();
    spans[static_cast<std::size_t>(n++)] = {b.xMin, b.xMax};
    lowest = std::min(lowest, b.yMin);
    color = r->color;
  };
  const GameObject& o = obstacle.gameObject();
  add(o);
  if (n == 0)
    for (const GameObject* child : o.children()) add(*child);
  return n;
}

ObstacleHint::Kind KindOf(const BaseObstacle& obstacle) {
  // The class keys answer what a dynamic_cast would, without comparing type names every frame.
  if (obstacle.IsA(ComponentKey<BouncyObstacle>())) return ObstacleHint::Kind::Body;
  if (obstacle.IsA(ComponentKey<HoleObstacle>())) return ObstacleHint::Kind::Wall;
  // Reached only by obstacles that are neither bouncy nor holes, so those keep their kind at any
  // rotation.
  if (std::abs(obstacle.transform().rotation()) > 0.5f) return ObstacleHint::Kind::TiltedBar;
  return ObstacleHint::Kind::Bar;
}
}  // namespace

// Room for the hints of every obstacle in play at once, so that a frame never grows the list.
void ObstacleHints::OnCreated() { _hints.reserve(64); }

float ObstacleHints::LeadDistance(float cameraSpeed) const {
  // With the defaults, a climb of 2 gives max(2.5, 2.4) = 2.5 and a climb of 5 gives 6.
  return std::max(_MinimumLead, _LeadSeconds * cameraSpeed);
}

void ObstacleHints::OnFrame() {
  _hints.clear();
  ObstacleManager* manager = GameManager::ObstacleManager();
  if (manager && GameManager::GameState() != GameState::Dead) {
    const float top = transform().position().y + ScreenColliders::Size().y * 0.5f;
    const float speed =
        Tuning::ClimbSpeed(GameManager::BaseMovementSpeed(), GameManager::Score(), GameManager::MaximumCameraSpeed);
    const float lead = LeadDistance(speed);
    const float left = ScreenColliders::HorizontalEdge().x, right = ScreenColliders::HorizontalEdge().y;
    for (const BaseObstacle* obstacle : manager->UsedObstacles()) {
      if (!obstacle->IsUsed()) continue;
      ObstacleHint h;
      float lowest = 0;
      h.spanCount = Spans(*obstacle, h.spans, lowest, h.color);
      // Once the lowest point reaches the top edge the obstacle is coming into view, and its hint
      // ends.
      if (h.spanCount == 0 || lowest <= top || lowest - top > lead) continue;
      for (int i = 0; i < h.spanCount; ++i) {
        Vector2& s = h.spans[static_cast<std::size_t>(i)];
        // A stretch wholly beyond one side collapses to zero width here; Draw then widens it to
        // _Thickness.
        s = {std::clamp(s.x, left, right), std::clamp(s.y, left, right)};
      }
      h.kind = KindOf(*obstacle);
      h.distance = lowest - top;
      h.obstacle = obstacle;
      _hints.push_back(h);
    }
    std::sort(_hints.begin(), _hints.end(),
              [](const ObstacleHint& a, const ObstacleHint& b) { return a.distance < b.distance; });
  }
  Draw();
}

void ObstacleHints::Draw() {
  const float halfHeight = ScreenColliders::Size().y * 0.5f;
  const float cameraX = transform().position().x;
  const float speed =
      Tuning::ClimbSpeed(GameManager::BaseMovementSpeed(), GameManager::Score(), GameManager::MaximumCameraSpeed);
  const float lead = LeadDistance(speed);
  std::size_t used = 0;
  // The nearest hints take the marks first; farther ones wait for a free mark.
  for (const ObstacleHint& h : _hints) {
    for (int i = 0; i < h.spanCount && used < _Marks.size(); ++i) {
      SpriteRenderer* mark = _Marks[used++].get();
      const Vector2 s = h.spans[static_cast<std::size_t>(i)];
      const float width = std::max(s.y - s.x, _Thickness);
      float thickness = _Thickness;
      if (h.kind == ObstacleHint::Kind::TiltedBar) thickness *= 0.6f;
      if (h.kind == ObstacleHint::Kind::Body) thickness *= 1.4f;
      mark->sprite = h.kind == ObstacleHint::Kind::Body ? _DotSprite : _BarSprite;
      // World x becomes an offset from this object, and y leaves a gap of 0.03 under the top edge
      // whatever the thickness.
      mark->transform().SetLocalPosition({(s.x + s.y) * 0.5f - cameraX, halfHeight - thickness * 0.5f - 0.03f, 0});
      mark->transform().SetLocalScale({width, thickness, 1});
      // Lighter than the obstacle itself, and brighter as it nears.
      Color c = h.color;
      c = {c.r + (1 - c.r) * 0.35f, c.g + (1 - c.g) * 0.35f, c.b + (1 - c.b) * 0.35f, 1};
      // With a lead of 3 and a distance of 1.5, the default faintest alpha gives 0.55 + 0.45 * 0.5
      // = 0.775.
      c.a = _FaintestAlpha + (1 - _FaintestAlpha) * std::clamp(1 - h.distance / lead, 0.0f, 1.0f);
      mark->color = c;
      if (!mark->gameObject().activeSelf()) mark->gameObject().SetActive(true);
    }
  }
  for (; used < _Marks.size(); ++used)
    if (_Marks[used]->gameObject().activeSelf()) _Marks[used]->gameObject().SetActive(false);
}
