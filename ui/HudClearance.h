#pragma once
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Fields.h"
#include "platform/NotCopied.h"
#include "platform/ui/RectTransform.h"

class CanvasGroup;
class Text;

/// Keeps the light in sight under the HUD: each element of the band at the top (score, coins,
/// power-up indicators) fades to `_ClearAlpha` while the light, with a margin, is beneath it,
/// and comes back when it has passed. Lives on the HUD; each watched element carries its own
/// group, whose opacity multiplies the panel's fade.
class HudClearance : public ComponentOf<HudClearance> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<HudClearance>(FieldOf("rects", &HudClearance::_Rects), FieldOf("groups", &HudClearance::_Groups),
                                    FieldOf("clearAlpha", &HudClearance::_ClearAlpha).Range(0, 1),
                                    FieldOf("fadeSpeed", &HudClearance::_FadeSpeed).Range(0.1, 100),
                                    FieldOf("margin", &HudClearance::_Margin).Range(0, 2),
                                    FieldOf("lightRadius", &HudClearance::_LightRadius).Range(0, 2));
  }
  HudClearance() = default;
  HudClearance(const HudClearance&) = default;

  /// The watched elements, and each one's own group (same order).
  std::vector<Ref<RectTransform>> _Rects;
  std::vector<Ref<CanvasGroup>> _Groups;
  /// Opacity of an element over the light, and the fade's speed (opacity per second).
  float _ClearAlpha = 0.18f;
  float _FadeSpeed = 6;
  /// Margin around the light's glow, world units.
  float _Margin = 0.25f;
  float _LightRadius = 0.45f;

  void OnFrame() override;

 private:
  /// What each element's drawn part was last worked out from (same order as `_Rects`).
  struct Element {
    std::uint64_t structure = 0;  // the scene's structure version when `text` was looked up
    const Text* text = nullptr;
    bool placed = false;
    RectPlacement placement;  // the placement `bounds` were made from
    Rect bounds;
  };
  NotCopied<std::vector<Element>> _elements;
  const Rect& ScreenBoundsOf(std::size_t i, const RectTransform& rect, const Text*& text);
};
