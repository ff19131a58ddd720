#pragma once
#include <string>

#include "core/Vector.h"

class GameObject;
class Selectable;

/// Class-wide face of the interface toolkit: element creation, group queries, touch queries and
/// programmatic taps. Touch dispatch itself runs every frame before OnFrame once a canvas exists.
class Ui {
 public:
  /// A new object with a RectTransform, under `parent` (or a root object).
  static GameObject& CreateElement(std::string name, GameObject* parent = nullptr);
  /// A new root object with a Canvas (and its screen-filling RectTransform).
  static GameObject& CreateCanvas(std::string name, int sortingOrder = 0);

  /// Product of the opacities of every enabled CanvasGroup on the object and its ancestors.
  static float EffectiveAlpha(const GameObject& o);
  /// Every enabled CanvasGroup on the object and its ancestors is interactable.
  static bool GroupsInteractable(const GameObject& o);
  /// Every enabled CanvasGroup on the object and its ancestors blocks touches.
  static bool GroupsBlockRaycasts(const GameObject& o);

  /// The topmost touch target under a screen point (pixels), or null.
  static GameObject* Raycast(Vector2 screen);
  static bool IsPointerOverUi(Vector2 screen) { return Raycast(screen) != nullptr; }
  /// The topmost target under the point belongs to an interactable control or a scroll view.
  static bool IsPointerOverInteractable(Vector2 screen);

  /// Taps the control on the object as a finger would (press and release over it): returns false,
  /// doing nothing, when there is no control there or it is not interactable.
  static bool Click(GameObject& o);

  /// Screen distance a finger must move before a press inside a scroll view becomes a scroll,
  /// reference units.
  static constexpr float DragThreshold = 20;
};
