#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/UiSystem.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"
#include "platform/ui/RectTransform.h"

namespace {
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Min(const Rect& r, int axis) { return axis == 0 ? r.xMin : r.yMin; }
float Max(const Rect& r, int axis) { return axis == 0 ? r.xMax : r.yMax; }
float Size(const Rect& r, int axis) { return axis == 0 ? r.width() : r.height(); }

/// Resistance of an elastic overshoot: grows ever slower towards one view size.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

/// Critically damped spring towards target (game-programming-gems smoothing).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  // No overshoot past the target.
  if ((target - current > 0) == (result > target)) {
    result = target;
    velocity = dt > 0 ? (result - target) / dt : 0;
  }
  return result;
}
}  // namespace

ScrollRect::~ScrollRect() = default;

void ScrollRect::OnAttached() {
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  if (Engine::HasCurrent()) UiSystem::Get().AddScrollRect(*this);
}

void ScrollRect::OnDetaching() {
  if (UiSystem* s = UiSystem::IfExists()) s->RemoveScrollRect(*this);
}

void ScrollRect::SetContent(RectTransform* content) {
  if (content == _content) return;
  _content = content;
  _velocity = Vector2{};
  _dragging = false;
  if (_content) _prevPosition = _content->anchoredPosition;
}

RectTransform& ScrollRect::ResolvedViewport() const {
  return viewport ? *viewport : *gameObject().GetComponent<RectTransform>();
}

void ScrollRect::Bounds(Rect& view, Rect& content) const {
  RectTransform& vp = ResolvedViewport();
  view = vp.rect();
  if (!_content) {
    content = view;
    return;
  }
  UiAffine toView;
  if (!vp.LocalToScreen().Invert(toView)) toView = {};
  content = UiLayout::Bounds(toView * _content->LocalToScreen(), _content->rect());
  // Content smaller than the view behaves as if view-sized, placed by its pivot.
  for (int axis = 0; axis < 2; ++axis) {
    float excess = Size(view, axis) - Size(content, axis);
    if (excess <= 0) continue;
    float shift = -excess * (At(_content->pivot, axis) - 0.5f);
    float centre = (Min(content, axis) + Max(content, axis)) * 0.5f + shift;
    float half = Size(view, axis) * 0.5f;
    if (axis == 0) {
      content.xMin = centre - half;
      content.xMax = centre + half;
    } else {
      content.yMin = centre - half;
      content.yMax = centre + half;
    }
  }
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset{};
  if (movementType == MovementType::Unrestricted || !_content) return offset;
  Rect view, content;
  Bounds(view, content);
  if (horizontal) {
    float mn = content.xMin + delta.x, mx = content.xMax + delta.x;
    if (mn > view.xMin)
      offset.x = view.xMin - mn;
    else if (mx < view.xMax)
      offset.x = view.xMax - mx;
  }
  if (vertical) {
    float mn = content.yMin + delta.y, mx = content.yMax + delta.y;
    if (mx < view.yMax)
      offset.y = view.yMax - mx;
    else if (mn > view.yMin)
      offset.y = view.yMin - mn;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  if (!horizontal) p.x = _content->anchoredPosition.x;
  if (!vertical) p.y = _content->anchoredPosition.y;
  if (p == _content->anchoredPosition) return;
  _content->anchoredPosition = p;
  onValueChanged.Raise(Vector2{horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

float ScrollRect::NormalizedPosition(int axis) const {
  if (!_content) return axis == 1 ? 1.0f : 0.0f;
  Rect view, content;
  Bounds(view, content);
  float hidden = Size(content, axis) - Size(view, axis);
  // Content that fits shows its top (and its left edge).
  if (hidden <= 0.001f) return axis == 1 ? 1.0f : 0.0f;
  return (Min(view, axis) - Min(content, axis)) / hidden;
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  if (!_content) return;
  if (movementType != MovementType::Unrestricted) value = std::clamp(value, 0.0f, 1.0f);
  Rect view, content;
  Bounds(view, content);
  float hidden = Size(content, axis) - Size(view, axis);
  if (hidden < 0) hidden = 0;
  float wantedMin = Min(view, axis) - value * hidden;
  float shift = wantedMin - Min(content, axis);
  if (std::fabs(shift) < 0.001f) return;
  Vector2 p = _content->anchoredPosition;
  At(p, axis) += shift;
  _content->anchoredPosition = p;
  _velocity = Vector2{};
  onValueChanged.Raise(Vector2{horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

float ScrollRect::verticalNormalizedPosition() const { return NormalizedPosition(1); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
float ScrollRect::horizontalNormalizedPosition() const { return NormalizedPosition(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }

Vector2 ScrollRect::ScreenToViewportLocal(Vector2 screen) const {
  Vector2 local{};
  ResolvedViewport().ScreenPointToLocal(screen, local);
  return local;
}

void ScrollRect::BeginDrag(Vector2 screen) {
  if (!_content) return;
  _velocity = Vector2{};
  _dragging = true;
  _pointerStartLocal = ScreenToViewportLocal(screen);
  _contentStartPosition = _content->anchoredPosition;
}

void ScrollRect::Drag(Vector2 screen) {
  if (!_dragging || !_content) return;
  Vector2 delta = ScreenToViewportLocal(screen) - _pointerStartLocal;
  Vector2 position = _contentStartPosition + delta;
  Vector2 offset = CalculateOffset(position - _content->anchoredPosition);
  position += offset;
  if (movementType == MovementType::Elastic) {
    Rect view, content;
    Bounds(view, content);
    for (int axis = 0; axis < 2; ++axis)
      if (At(offset, axis) != 0) At(position, axis) -= RubberDelta(At(offset, axis), Size(view, axis));
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::EndDrag() { _dragging = false; }

// Pairs each field of a rest key with what it stands for now, in one order for making a key and
// for checking one: `field(stored, current)` assigns or compares, and false stops the walk.
template <typename Key, typename Field>
bool ScrollRect::EachRestField(Key& key, Field&& field) const {
  RectTransform& vp = ResolvedViewport();
  if (!_content || _content->gameObject().parent() != &vp.gameObject()) return false;
  const RectTransform* rects[2] = {_content.get(), &vp};
  for (int i = 0; i < 2; ++i) {
    const RectTransform& r = *rects[i];
    const Transform& t = r.transform();
    if (!(field(key.fields[i * 5 + 0], r.anchoredPosition) && field(key.fields[i * 5 + 1], r.sizeDelta) &&
          field(key.fields[i * 5 + 2], r.anchorMin) && field(key.fields[i * 5 + 3], r.anchorMax) &&
          field(key.fields[i * 5 + 4], r.pivot) && field(key.scales[i], t.localScale()) &&
          field(key.rotations[i], t.localRotation())))
      return false;
  }
  return field(key.screenWidth, Screen::width()) && field(key.screenHeight, Screen::height()) &&
         field(key.movement, static_cast<int>(movementType)) && field(key.horizontal, horizontal) &&
         field(key.vertical, vertical);
}

bool ScrollRect::MakeRestKey(RestKey& key) const {
  return EachRestField(key, [](auto& stored, const auto& current) {
    stored = current;
    return true;
  });
}

bool ScrollRect::RestKeyHolds() const {
  return EachRestField(static_cast<const RestKey&>(_restKey),
                       [](const auto& stored, const auto& current) { return current == stored; });
}

void ScrollRect::OnFrame() {
  if (!_content) return;
  // Scrolling follows real time, so a paused game still scrolls its menus.
  float dt = Time::unscaledDeltaTime();
  if (dt <= 0) return;
  if (_atRest && !_dragging && _velocity.x == 0 && _velocity.y == 0 && RestKeyHolds()) {
    _prevPosition = _content->anchoredPosition;
    return;
  }
  RestKey key;
  const bool keyed = MakeRestKey(key);
  _atRest = false;
  Vector2 offset = CalculateOffset({});
  if (!_dragging && offset.x == 0 && offset.y == 0 && _velocity.x == 0 && _velocity.y == 0 && keyed) {
    // Nothing to move this frame, nor in the frames after while the key holds.
    _atRest = true;
    _restKey = key;
  }
  if (!_dragging && (offset.x != 0 || offset.y != 0 || _velocity.x != 0 || _velocity.y != 0)) {
    Vector2 position = _content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      float& v = At(_velocity, axis);
      if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
        float p = At(position, axis);
        At(position, axis) = SmoothDamp(p, p + At(offset, axis), v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        At(position, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - _content->anchoredPosition);
    SetContentAnchoredPosition(position);
  }
  if (_dragging && inertia) {
    Vector2 now = (_content->anchoredPosition - _prevPosition) / dt;
    float k = std::min(1.0f, dt * 10);
    _velocity = _velocity + (now - _velocity) * k;
  }
  _prevPosition = _content->anchoredPosition;
}
