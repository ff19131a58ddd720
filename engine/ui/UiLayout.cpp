#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"

bool UiAffine::Invert(UiAffine& out) const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  float inv = 1.0f / det;
  out.a = d * inv;
  out.b = -b * inv;
  out.c = -c * inv;
  out.d = a * inv;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

namespace UiLayout {

Rect CanvasRect() {
  Vector2 s = Canvas::CanvasSize();
  return {0, 0, s.x, s.y};
}

UiAffine CanvasToScreen() {
  float s = Canvas::ScaleFactor();
  return {s, 0, 0, s, 0, 0};
}

bool IsRootCanvasRect(const RectTransform& rt) {
  auto* canvas = rt.gameObject().GetComponent<Canvas>();
  return canvas && canvas->isRootCanvas();
}

void Compute(const RectTransform& rt, const Rect& parentLocal, Rect& ownLocal, UiAffine& toParent) {
  if (IsRootCanvasRect(rt)) {
    ownLocal = CanvasRect();
    toParent = {};
    return;
  }
  float pw = parentLocal.width(), ph = parentLocal.height();
  Vector2 size{(rt.anchorMax.x - rt.anchorMin.x) * pw + rt.sizeDelta.x,
               (rt.anchorMax.y - rt.anchorMin.y) * ph + rt.sizeDelta.y};
  float refX = rt.anchorMin.x + (rt.anchorMax.x - rt.anchorMin.x) * rt.pivot.x;
  float refY = rt.anchorMin.y + (rt.anchorMax.y - rt.anchorMin.y) * rt.pivot.y;
  Vector2 pivotPos{parentLocal.xMin + refX * pw + rt.anchoredPosition.x,
                   parentLocal.yMin + refY * ph + rt.anchoredPosition.y};
  ownLocal = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, (1 - rt.pivot.x) * size.x, (1 - rt.pivot.y) * size.y};
  const Transform& t = rt.gameObject().transform();
  Vector3 scale = t.localScale();
  float r = t.localRotation() * 3.14159265358979f / 180.0f;
  float cs = std::cos(r), sn = std::sin(r);
  toParent = {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pivotPos.x, pivotPos.y};
}

RectTransform* NearestParentRect(const GameObject& o) {
  for (GameObject* p = o.parent(); p; p = p->parent())
    if (auto* rt = p->GetComponent<RectTransform>()) return rt;
  return nullptr;
}

void Place(const RectTransform& rt, Rect& ownLocal, UiAffine& toScreen) {
  // The chain up to the nearest root canvas rectangle (or the top); deeper ones than this
  // never occur in the interface.
  constexpr int kMaxDepth = 64;
  const RectTransform* chain[kMaxDepth];
  int n = 0;
  for (const RectTransform* r = &rt; r; r = IsRootCanvasRect(*r) ? nullptr : NearestParentRect(r->gameObject())) {
    if (n == kMaxDepth) {
      ownLocal = rt.rect();
      toScreen = rt.LocalToScreen();
      return;
    }
    chain[n++] = r;
  }
  // Top down, composed in the order LocalToScreen composes them.
  Rect parentLocal = CanvasRect();
  UiAffine acc = CanvasToScreen();
  for (int k = n - 1; k >= 0; --k) {
    UiAffine toParent;
    if (IsRootCanvasRect(*chain[k])) {
      parentLocal = CanvasRect();
      acc = CanvasToScreen();
      continue;
    }
    Compute(*chain[k], parentLocal, ownLocal, toParent);
    acc = acc * toParent;
    parentLocal = ownLocal;
  }
  ownLocal = parentLocal;
  toScreen = acc;
}

void ToScreenBox(const UiAffine& m, const Rect& local, Rect& box, float& rotation) {
  Vector2 centre = m.Apply({(local.xMin + local.xMax) * 0.5f, (local.yMin + local.yMax) * 0.5f});
  float sx = std::sqrt(m.a * m.a + m.b * m.b);
  float sy = std::sqrt(m.c * m.c + m.d * m.d);
  float hw = 0.5f * std::fabs(local.width()) * sx;
  float hh = 0.5f * std::fabs(local.height()) * sy;
  box = {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
  rotation = std::atan2(m.b, m.a) * 180.0f / 3.14159265358979f;
  if (std::fabs(rotation) < 1e-4f) rotation = 0;
}

Rect Bounds(const UiAffine& m, const Rect& local) {
  Vector2 p[4] = {m.Apply({local.xMin, local.yMin}), m.Apply({local.xMin, local.yMax}),
                  m.Apply({local.xMax, local.yMax}), m.Apply({local.xMax, local.yMin})};
  Rect r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (auto& q : p) {
    r.xMin = std::min(r.xMin, q.x);
    r.yMin = std::min(r.yMin, q.y);
    r.xMax = std::max(r.xMax, q.x);
    r.yMax = std::max(r.yMax, q.y);
  }
  return r;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
  if (r.xMax < r.xMin) r.xMax = r.xMin;
  if (r.yMax < r.yMin) r.yMax = r.yMin;
  return r;
}

}  // namespace UiLayout
