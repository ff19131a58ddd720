#pragma once
#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/SceneStatic.h"

/// Frames the visible shaft with four box colliders that travel with the camera: a solid wall on
/// each side and a death trigger above and below the view. At creation it measures the screen in
/// world units and sets the cursor start of the obstacle manager. Sits on the camera's object.
class ScreenColliders : public ComponentOf<ScreenColliders> {
 public:
  ScreenColliders() = default;
  ScreenColliders(const ScreenColliders&) = default;

  /// Physics layer of all four colliders.
  static constexpr int DeathColliderLayer = 10;
  /// Gap between a screen edge and the death trigger beyond it. World units.
  static constexpr float TriggerOffset = 0.6f;

  /// Full visible width (x) and height (y), world units.
  static Vector2 Size() { return s_Size; }
  /// World x of the left (x) and right (y) screen edges.
  static Vector2 HorizontalEdge() { return s_HorizontalEdge; }

  void OnCreated() override;

 private:
  /// Thickness of every collider. World units.
  static constexpr float ColliderWidth = 1.0f;

  inline static SceneStatic<Vector2> s_Size;
  inline static SceneStatic<Vector2> s_HorizontalEdge;
};
