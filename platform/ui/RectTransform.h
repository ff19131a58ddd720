#pragma once
#include <cstdint>

#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/Drawing2D.h"

/// A 2D affine map: (x, y) -> (a·x + c·y + tx, b·x + d·y + ty).
struct UiAffine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// this ∘ o: apply o first.
  UiAffine operator*(const UiAffine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  /// False when the map is degenerate (a zero scale).
  bool Invert(UiAffine& out) const;
};

class RectTransform;

/// Where a layout rectangle lies: its own rectangle (relative to its pivot, reference units), the
/// map from its local space to its parent's, and to screen pixels.
struct RectPlacement {
  Rect local;
  UiAffine toParent;
  UiAffine toScreen;
};

/// The placement the layout last worked out for one rectangle and what it was worked out from
/// (engine/ui/UiLayout.cpp): reused while every input is the same, bit for bit. A copy starts
/// empty, since the copy's parent is another.
struct RectPlacementCache {
  RectPlacementCache() = default;
  RectPlacementCache(const RectPlacementCache&) {}
  RectPlacementCache& operator=(const RectPlacementCache&) {
    structure = 0;
    pass = 0;
    return *this;
  }
  /// The scene's structure version when `parent` and `root` were found (0: never).
  std::uint64_t structure = 0;
  const RectTransform* parent = nullptr;
  bool root = false;
  bool placed = false;
  /// The layout pass (RectTransform::LayoutPass) in which the placement was last checked (0: none).
  std::uint64_t pass = 0;
  /// Own fields, scale and rotation, then the parent's rectangle and map to the screen.
  static constexpr int kInputs = 23;
  float inputs[kInputs] = {};
  RectPlacement placement;
};

/// The layout rectangle of an interface element, in reference units (the canvas is 1080×1920 at
/// its reference resolution; see Canvas). The parent's rectangle (or the canvas) gives the anchor
/// rectangle: its width is (anchorMax − anchorMin) × parent size + sizeDelta; the pivot sits at
/// lerp(anchorMin, anchorMax, pivot) of the parent plus anchoredPosition. The object's local scale
/// and rotation (from its Transform) apply about the pivot; its local position is not used.
class RectTransform : public ComponentOf<RectTransform> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    using R = RectTransform;
    // Two shorthands first, which the rectangle's own fields then refine: "stretch" fills the
    // parent, "anchor" puts both anchors at one point.
    return FieldTable<RectTransform>(
        ShorthandOf(
            "stretch",
            +[](R& r, const bool& fill) {
              if (fill) r.Stretch();
            }),
        ShorthandOf("anchor", &R::anchorMin, &R::anchorMax), FieldOf("anchorMin", &RectTransform::anchorMin),
        FieldOf("anchorMax", &RectTransform::anchorMax), FieldOf("pivot", &RectTransform::pivot),
        FieldOf("pos", &RectTransform::anchoredPosition), FieldOf("size", &RectTransform::sizeDelta));
  }
  enum class Axis { Horizontal = 0, Vertical = 1 };

  RectTransform() = default;
  RectTransform(const RectTransform&) = default;

  /// Anchors as fractions of the parent rectangle, (0,0) bottom-left to (1,1) top-right.
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  /// Fraction of the own rectangle that is placed at the anchor reference.
  Vector2 pivot{0.5f, 0.5f};
  /// Offset of the pivot from the anchor reference point, reference units.
  Vector2 anchoredPosition{};
  /// Size minus the anchor rectangle's size, reference units.
  Vector2 sizeDelta{100, 100};

  /// Own rectangle relative to the pivot, reference units (before scale and rotation).
  Rect rect() const;
  Vector2 size() const {
    Rect r = rect();
    return {r.width(), r.height()};
  }
  /// Sets the size along one axis keeping the anchors (adjusts sizeDelta).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  /// Lower-left and upper-right corner offsets from the anchors, reference units.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  /// Anchors (0,0)-(1,1) with zero offsets: fill the parent.
  void Stretch();

  /// The parent's layout rectangle, or null at a root (the canvas rectangle stands in).
  RectTransform* parentRect() const;
  /// Rectangle of the parent in its own local space (relative to its pivot), reference units.
  Rect ParentLocalRect() const;
  /// Pivot position in the parent's local space, reference units.
  Vector2 LocalPivotPosition() const;
  /// Own local space to the parent's local space (pivot position, rotation, scale).
  UiAffine LocalToParent() const;
  /// Own local space to screen pixels (origin bottom-left).
  UiAffine LocalToScreen() const;
  /// Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  void GetScreenCorners(Vector2 out[4]) const;
  /// Axis-aligned bounds of the corners in screen pixels.
  Rect screenRect() const;
  /// Where it lies now (rect(), LocalToParent() and LocalToScreen() at once); valid until the
  /// next layout call.
  const RectPlacement& placement() const;
  /// The axis-aligned screen bounds of a placement (what screenRect() gives).
  static Rect ScreenBounds(const RectPlacement& p);
  /// Screen pixels to the own local space; false for a degenerate (zero-scale) element.
  bool ScreenPointToLocal(Vector2 screen, Vector2& local) const;
  bool ContainsScreenPoint(Vector2 screen) const;

  /// A stretch of reading in which no layout input changes (a hook that only looks at
  /// placements): while one is open on the thread, each rectangle's placement is checked once,
  /// however many of its descendants are placed after it. Passes nest.
  class LayoutPass {
   public:
    LayoutPass();
    ~LayoutPass();
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

   private:
    std::uint64_t _previous;
  };

 private:
  friend struct UiLayoutCacheAccess;
  mutable RectPlacementCache _placement;
};
