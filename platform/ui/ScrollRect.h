#pragma once
#include "core/Event.h"
#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/Drawing2D.h"
#include "platform/NotCopied.h"

class RectTransform;

/// A scroll view: a content rectangle moved inside a viewport that clips it. Dragged by touch
/// (a drag past a small threshold scrolls instead of pressing the control under the finger),
/// with inertia after release and elastic or clamped bounds. Positions are normalised:
/// verticalNormalizedPosition 1 shows the top of the content, 0 the bottom.
class ScrollRect : public ComponentOf<ScrollRect> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<ScrollRect>(FieldOf("viewport", &ScrollRect::viewport),
                                  FieldOf("content", &ScrollRect::_content));
  }
  enum class MovementType { Unrestricted, Elastic, Clamped };

  ScrollRect() = default;
  ScrollRect(const ScrollRect&) = default;
  ~ScrollRect() override;

  RectTransform* content() const { return _content.get(); }
  void SetContent(RectTransform* content);
  /// The clipping rectangle; null means the scroll view's own rectangle.
  Ref<RectTransform> viewport;
  RectTransform& ResolvedViewport() const;

  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  /// Time to spring back inside the bounds after an elastic overshoot, seconds.
  float elasticity = 0.1f;
  bool inertia = true;
  /// Fraction of the velocity kept after one second of coasting.
  float decelerationRate = 0.135f;

  /// 0 (bottom of the content shown) to 1 (top shown); 1 while the content fits the viewport.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value);
  /// 0 (left edge shown) to 1 (right edge shown).
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);

  /// Coasting velocity, reference units per second.
  Vector2 velocity() const { return _velocity; }
  void StopMovement() { _velocity = Vector2{}; }
  bool isDragging() const { return _dragging; }

  /// Raised with the normalised position (horizontal, vertical) when the content moves.
  Event<Vector2> onValueChanged;

  /// Touch dispatch drives these; screen positions in pixels.
  void BeginDrag(Vector2 screen);
  void Drag(Vector2 screen);
  void EndDrag();

  void OnFrame() override;

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  /// Content bounds and viewport bounds in the viewport's local space, reference units.
  void Bounds(Rect& view, Rect& content) const;
  /// How far the content must move to sit inside the bounds (zero when it does).
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float value, int axis);
  Vector2 ScreenToViewportLocal(Vector2 screen) const;

  Ref<RectTransform> _content;
  // A copy is neither dragged nor coasting, and works out afresh whether it is at rest.
  NotCopied<Vector2> _velocity;
  NotCopied<bool> _dragging;
  NotCopied<Vector2> _pointerStartLocal;
  NotCopied<Vector2> _contentStartPosition;
  NotCopied<Vector2> _prevPosition;

  /// What the bounds depend on when the content sits directly in the viewport. While it is the
  /// same as when the view last came to rest, the view is still at rest and a frame skips the
  /// bounds (a walk up the interface tree that an idle menu would pay for every frame).
  struct RestKey {
    Vector2 fields[10]{};  ///< content and viewport: anchored position, size delta, anchors, pivot
    Vector3 scales[2]{};
    float rotations[2]{};
    int screenWidth = 0, screenHeight = 0;
    int movement = 0;
    bool horizontal = false, vertical = false;
    bool operator==(const RestKey&) const = default;
  };
  template <typename Key, typename Field>
  bool EachRestField(Key& key, Field&& field) const;
  bool MakeRestKey(RestKey& key) const;
  /// MakeRestKey(key) && key == _restKey, compared field by field in place (every frame at rest).
  bool RestKeyHolds() const;
  NotCopied<bool> _atRest;
  NotCopied<RestKey> _restKey;
};
