#pragma once
#include <vector>

#include "platform/Component.h"

class CanvasGroup;
class RectTransform;

/// Keeps the light in sight under the HUD: each element of the band at the top (score, coins,
/// power-up indicators) fades to `_ClearAlpha` while the light, with a margin, is beneath it,
/// and comes back when it has passed. Lives on the HUD; each watched element carries its own
/// group, whose opacity multiplies the panel's fade.
class HudClearance : public ComponentOf<HudClearance> {
 public:
  static constexpr auto Fields() { return FieldTable<HudClearance>(FieldOf("clearAlpha", &HudClearance::_ClearAlpha)); }

  struct Element {
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
  };
  std::vector<Element> _Elements;
  /// Opacity of an element over the light, and the fade's speed (opacity per second).
  float _ClearAlpha = 0.18f;
  float _FadeSpeed = 6;
  /// Margin around the light's glow, world units.
  float _Margin = 0.25f;
  float _LightRadius = 0.45f;

  void OnFrame() override;
};
