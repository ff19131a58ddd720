#include "platform/ui/RectTransform.h"

#include "engine/ui/UiLayout.h"
#include "platform/GameObject.h"

// Each of these reads the placement the layout keeps (see UiLayout::Resolve).
Rect RectTransform::rect() const { return UiLayout::Resolve(*this).local; }

RectTransform* RectTransform::parentRect() const { return UiLayout::NearestParentRect(gameObject()); }

Rect RectTransform::ParentLocalRect() const {
  RectTransform* p = parentRect();
  return p ? p->rect() : UiLayout::CanvasRect();
}

Vector2 RectTransform::LocalPivotPosition() const {
  UiAffine m = LocalToParent();
  return {m.tx, m.ty};
}

UiAffine RectTransform::LocalToParent() const { return UiLayout::Resolve(*this).toParent; }

UiAffine RectTransform::LocalToScreen() const { return UiLayout::Resolve(*this).toScreen; }

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Rect parent = ParentLocalRect();
  if (axis == Axis::Horizontal)
    sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parent.width();
  else
    sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parent.height();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition - Vector2::Scale(sizeDelta, pivot); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition + Vector2::Scale(sizeDelta, Vector2{1 - pivot.x, 1 - pivot.y});
}

void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += Vector2::Scale(offset, Vector2{1 - pivot.x, 1 - pivot.y});
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  sizeDelta += offset;
  anchoredPosition += Vector2::Scale(offset, pivot);
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {};
  sizeDelta = {};
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
  const RectPlacement& p = UiLayout::Resolve(*this);
  const Rect r = p.local;
  const UiAffine m = p.toScreen;
  out[0] = m.Apply({r.xMin, r.yMin});
  out[1] = m.Apply({r.xMin, r.yMax});
  out[2] = m.Apply({r.xMax, r.yMax});
  out[3] = m.Apply({r.xMax, r.yMin});
}

Rect RectTransform::screenRect() const { return ScreenBounds(UiLayout::Resolve(*this)); }

const RectPlacement& RectTransform::placement() const { return UiLayout::Resolve(*this); }

Rect RectTransform::ScreenBounds(const RectPlacement& p) { return UiLayout::Bounds(p.toScreen, p.local); }

bool RectTransform::ScreenPointToLocal(Vector2 screen, Vector2& local) const {
  UiAffine inv;
  if (!LocalToScreen().Invert(inv)) return false;
  local = inv.Apply(screen);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  const RectPlacement& p = UiLayout::Resolve(*this);
  UiAffine inv;
  return p.toScreen.Invert(inv) && p.local.Contains(inv.Apply(screen));
}
