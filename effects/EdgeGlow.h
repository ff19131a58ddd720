#pragma once
#include "core/Color.h"
#include "platform/Component.h"

class GradientRenderer;

/// Shows where the run ends: a glow along the bottom and the top edge of the view that grows,
/// in strength and in height, as the light nears the deadly line beyond that edge. Nothing
/// shows while the light is farther than `_Range` from a line, or when no run is being played.
/// Lives on the camera's object; it only reads the light and the screen frame.
class EdgeGlow : public ComponentOf<EdgeGlow> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<EdgeGlow>(FieldOf("bottom", &EdgeGlow::_Bottom), FieldOf("top", &EdgeGlow::_Top),
                                FieldOf("color", &EdgeGlow::_Color), FieldOf("range", &EdgeGlow::_Range).Range(0.5, 10),
                                FieldOf("height", &EdgeGlow::_Height).Range(0.1, 5),
                                FieldOf("maximumAlpha", &EdgeGlow::_MaximumAlpha).Range(0, 1));
  }
  EdgeGlow() = default;
  EdgeGlow(const EdgeGlow&) = default;

  Ref<GradientRenderer> _Bottom;
  Ref<GradientRenderer> _Top;
  Color _Color{1, 0.32f, 0.22f, 1};
  /// World units from a line at which the glow starts, and its height and opacity at the line.
  float _Range = 3.5f;
  float _Height = 1.6f;
  float _MaximumAlpha = 0.75f;

  /// How strong the glow is (0 to 1) with the light `distance` world units from the line.
  float Strength(float distance) const;

  void OnFrame() override;

 private:
  void Show(GradientRenderer& glow, float strength, bool top, float halfHeight);
};
