#include "player/ProjectileGuide.h"

#include <string>

#include "platform/GameObject.h"

void ProjectileGuide::OnFirstFrame() {
  _dots.points.assign(static_cast<std::size_t>(std::max(PointsCount, 0)), nullptr);
  // A root of its own, so the dots stay put while the light moves between updates.
  _dots.origin = &GameObject::Create("ProjectileGuide");
  for (std::size_t i = 0; i < _dots.points.size(); ++i) {
    GameObject& point = GameObject::Create("Point_" + std::to_string(i));
    auto& sprite = point.AddComponent<SpriteRenderer>();
    sprite.sortingLayer = SortingLayer::Player;
    sprite.sprite = PointSprite;
    sprite.color = _PointColor;
    point.SetParent(_dots.origin);
    _dots.points[i] = &sprite;
  }
  Stop();
}

void ProjectileGuide::Start(Vector2 startPos, Vector2 screenForce) {
  if (!_dots.origin) return;
  float c = MagnitudeCurve.Evaluate(screenForce.Magnitude());
  for (std::size_t i = 0; i < _dots.points.size(); ++i) {
    float k = static_cast<float>(i + 1);
    Transform& t = _dots.points[i]->transform();
    t.SetLocalScale(Vector3::One() * (c * PointSize));
    t.SetPosition({startPos.x + k * screenForce.x, startPos.y + k * screenForce.y, 0});
    _dots.points[i]->color = {_PointColor.r, _PointColor.g, _PointColor.b, c};
  }
  _dots.origin->SetActive(true);
}

void ProjectileGuide::Stop() {
  if (_dots.origin) _dots.origin->SetActive(false);
}
