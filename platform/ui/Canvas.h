#pragma once
#include "core/Vector.h"
#include "platform/Component.h"

/// The root of an interface tree. Layout is authored in reference units at 1080×1920 and shown
/// at scale factor min(screenW / 1080, screenH / 1920) pixels per unit, so an authored layout is
/// always fully visible; on screens of another shape the canvas grows along the longer axis
/// (anchors spread elements over the extra room). Canvases draw above the world, in
/// sortingOrder, then in creation order. The object receives a RectTransform that fills the screen.
class Canvas : public ComponentOf<Canvas> {
 public:
  Canvas() = default;
  ~Canvas() override;

  static constexpr Vector2 ReferenceResolution{1080, 1920};
  /// Screen pixels per reference unit for the current screen size.
  static float ScaleFactor();
  /// The canvas extent in reference units for the current screen size.
  static Vector2 CanvasSize();

  /// Higher orders draw later (on top) and take touches first.
  int sortingOrder = 0;
  /// True when no ancestor carries a Canvas (nested canvases lay out as plain elements).
  bool isRootCanvas() const;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
};
