#pragma once
#include <algorithm>

#include "platform/Component.h"

/// A panel group: one opacity for the object and everything below it, and two flags that are
/// combined with every enclosing group's. Effective opacity is the product down the tree;
/// interactable and blocksRaycasts are AND-ed down the tree.
class CanvasGroup : public ComponentOf<CanvasGroup> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<CanvasGroup>(FieldOf("alpha", &CanvasGroup::_alpha).Range(0, 1),
                                   FieldOf("interactable", &CanvasGroup::interactable),
                                   FieldOf("blocksRaycasts", &CanvasGroup::blocksRaycasts));
  }
  CanvasGroup() = default;
  CanvasGroup(const CanvasGroup&) = default;

  /// Opacity, 0 to 1 (clamped).
  float alpha() const { return _alpha; }
  void SetAlpha(float alpha) { _alpha = std::clamp(alpha, 0.0f, 1.0f); }
  /// Controls below respond to touches.
  bool interactable = true;
  /// Elements below are touch targets; when false, touches pass through to what is behind.
  bool blocksRaycasts = true;

 private:
  float _alpha = 1;
};
