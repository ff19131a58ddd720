#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PortableMath.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/ui/Canvas.h"

struct UiLayoutCacheAccess {
  static RectPlacementCache& Of(const RectTransform& rt) { return rt._placement; }
};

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

namespace {
// The canvas rectangle and its map to the screen, made again only when the screen's size changes
// (they are a function of it alone).
struct CanvasPlacement {
  bool made = false;
  int width = 0, height = 0;
  RectPlacement placement;
};

const RectPlacement& CanvasNow() {
  thread_local CanvasPlacement canvas;
  const int w = Screen::width(), h = Screen::height();
  if (!canvas.made || w != canvas.width || h != canvas.height) {
    const Vector2 size = Canvas::CanvasSize();
    const float s = Canvas::ScaleFactor();
    canvas = {true, w, h, {{0, 0, size.x, size.y}, {}, {s, 0, 0, s, 0, 0}}};
  }
  return canvas.placement;
}
}  // namespace

Rect CanvasRect() { return CanvasNow().local; }

UiAffine CanvasToScreen() { return CanvasNow().toScreen; }

bool IsRootCanvasRect(const RectTransform& rt) {
  auto* canvas = rt.gameObject().GetComponent<Canvas>();
  return canvas && canvas->isRootCanvas();
}

namespace {
// Compute for a rectangle known not to be a root canvas's.
void ComputeInParent(const RectTransform& rt, const Rect& parentLocal, Rect& ownLocal, UiAffine& toParent) {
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
  float cs = PortableMath::Cos(r), sn = PortableMath::Sin(r);
  toParent = {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pivotPos.x, pivotPos.y};
}

// Refreshes the parent and root flag of a cache when the hierarchy changed since they were found.
RectPlacementCache& Structure(const RectTransform& rt) {
  RectPlacementCache& cache = UiLayoutCacheAccess::Of(rt);
  const std::uint64_t version = rt.gameObject().scene().structureVersion();
  if (cache.structure != version) {
    cache.structure = version;
    cache.root = IsRootCanvasRect(rt);
    cache.parent = cache.root ? nullptr : NearestParentRect(rt.gameObject());
    cache.placed = false;
  }
  return cache;
}

const RectPlacement& PlaceUnder(const RectTransform& rt, RectPlacementCache& cache, const Rect& parentLocal,
                                const UiAffine& parentToScreen) {
  const Transform& t = rt.gameObject().transform();
  const Vector3 scale = t.localScale();
  const float inputs[RectPlacementCache::kInputs] = {rt.anchorMin.x,
                                                     rt.anchorMin.y,
                                                     rt.anchorMax.x,
                                                     rt.anchorMax.y,
                                                     rt.pivot.x,
                                                     rt.pivot.y,
                                                     rt.anchoredPosition.x,
                                                     rt.anchoredPosition.y,
                                                     rt.sizeDelta.x,
                                                     rt.sizeDelta.y,
                                                     scale.x,
                                                     scale.y,
                                                     t.localRotation(),
                                                     parentLocal.xMin,
                                                     parentLocal.yMin,
                                                     parentLocal.xMax,
                                                     parentLocal.yMax,
                                                     parentToScreen.a,
                                                     parentToScreen.b,
                                                     parentToScreen.c,
                                                     parentToScreen.d,
                                                     parentToScreen.tx,
                                                     parentToScreen.ty};
  // Bits, not values: -0 and NaN inputs give other results than 0 and a NaN of other bits might.
  if (cache.placed && std::memcmp(inputs, cache.inputs, sizeof inputs) == 0) return cache.placement;
  std::memcpy(cache.inputs, inputs, sizeof inputs);
  RectPlacement& p = cache.placement;
  ComputeInParent(rt, parentLocal, p.local, p.toParent);
  p.toScreen = parentToScreen * p.toParent;
  cache.placed = true;
  return p;
}

const RectPlacement& PlaceRoot(RectPlacementCache& cache) {
  cache.placement = CanvasNow();
  cache.placed = false;  // follows the screen, never compared
  return cache.placement;
}
}  // namespace

void Compute(const RectTransform& rt, const Rect& parentLocal, Rect& ownLocal, UiAffine& toParent) {
  if (IsRootCanvasRect(rt)) {
    ownLocal = CanvasRect();
    toParent = {};
    return;
  }
  ComputeInParent(rt, parentLocal, ownLocal, toParent);
}

const RectPlacement& ResolveUnder(const RectTransform& rt, const Rect& parentLocal, const UiAffine& parentToScreen) {
  RectPlacementCache& cache = Structure(rt);
  return cache.root ? PlaceRoot(cache) : PlaceUnder(rt, cache, parentLocal, parentToScreen);
}

// The open pass (0: none), and the last one given out.
constinit thread_local std::uint64_t t_pass = 0;
constinit thread_local std::uint64_t t_passes = 0;

namespace {
const RectPlacement& Check(const RectTransform& rt, RectPlacementCache& cache) {
  if (cache.root) return PlaceRoot(cache);
  if (!cache.parent) {
    const RectPlacement& canvas = CanvasNow();
    return PlaceUnder(rt, cache, canvas.local, canvas.toScreen);
  }
  // The parent's placement is its cache's, which the call below does not touch.
  const RectPlacement& parent = Resolve(*cache.parent);
  return PlaceUnder(rt, cache, parent.local, parent.toScreen);
}
}  // namespace

const RectPlacement& Resolve(const RectTransform& rt) {
  RectPlacementCache& self = UiLayoutCacheAccess::Of(rt);
  if (t_pass != 0 && self.pass == t_pass) return self.placement;
  RectPlacementCache& cache = Structure(rt);
  const RectPlacement& placed = Check(rt, cache);
  cache.pass = t_pass;
  return placed;
}

RectTransform* NearestParentRect(const GameObject& o) {
  for (GameObject* p = o.parent(); p; p = p->parent())
    if (auto* rt = p->GetComponent<RectTransform>()) return rt;
  return nullptr;
}

void Place(const RectTransform& rt, Rect& ownLocal, UiAffine& toScreen) {
  const RectPlacement& p = Resolve(rt);
  ownLocal = p.local;
  toScreen = p.toScreen;
}

void ToScreenBox(const UiAffine& m, const Rect& local, Rect& box, float& rotation) {
  Vector2 centre = m.Apply({(local.xMin + local.xMax) * 0.5f, (local.yMin + local.yMax) * 0.5f});
  float sx = std::sqrt(m.a * m.a + m.b * m.b);
  float sy = std::sqrt(m.c * m.c + m.d * m.d);
  float hw = 0.5f * std::fabs(local.width()) * sx;
  float hh = 0.5f * std::fabs(local.height()) * sy;
  box = {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
  rotation = PortableMath::Atan2(m.b, m.a) * 180.0f / 3.14159265358979f;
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

RectTransform::LayoutPass::LayoutPass() : _previous(UiLayout::t_pass) { UiLayout::t_pass = ++UiLayout::t_passes; }

RectTransform::LayoutPass::~LayoutPass() { UiLayout::t_pass = _previous; }
