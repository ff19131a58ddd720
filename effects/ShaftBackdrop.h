#pragma once
#include <vector>

#include "core/Color.h"
#include "platform/Component.h"

class GradientRenderer;
class ParticleRenderer;

/// The shaft's background, on a child of the climbing camera: a vertical gradient whose colours
/// follow the score stage (easing over a second and a half), and two layers of faint motes that
/// scroll at a fraction of the camera's climb (parallax).
class ShaftBackdrop : public ComponentOf<ShaftBackdrop> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<ShaftBackdrop>(
        FieldOf("gradient", &ShaftBackdrop::_Gradient), FieldOf("nearMoteDrawing", &ShaftBackdrop::_NearMotes),
        FieldOf("farMoteDrawing", &ShaftBackdrop::_FarMotes), FieldOf("farFactor", &ShaftBackdrop::_FarFactor),
        FieldOf("nearFactor", &ShaftBackdrop::_NearFactor), FieldOf("stages", &ShaftBackdrop::_Stages));
  }
  ShaftBackdrop() = default;
  ShaftBackdrop(const ShaftBackdrop&) = default;

  struct Stop {
    Color top{0.1f, 0.1f, 0.2f, 1};
    Color bottom{0.05f, 0.05f, 0.1f, 1};
    static constexpr auto Fields() {
      return FieldTable<Stop>(FieldOf("top", &Stop::top), FieldOf("bottom", &Stop::bottom));
    }
  };
  /// The gradient of stage 1, 2, ...; stages past the last keep the last.
  std::vector<Stop> _Stages;
  Ref<GradientRenderer> _Gradient;
  /// Two mote layers and how fast each scrolls against the camera's climb.
  Ref<ParticleRenderer> _NearMotes;
  Ref<ParticleRenderer> _FarMotes;
  float _NearFactor = 0.5f;
  float _FarFactor = 0.2f;

  void OnFirstFrame() override;
  void OnFrame() override;

  /// The gradient's target for a stage.
  Stop StageColors(int stage) const;

 private:
  Stop _shown{};
};
