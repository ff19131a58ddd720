#pragma once
#include "platform/Component.h"

class RingRenderer;
class SpriteRenderer;
class TrailRenderer;

/// Keeps the light readable at any intensity: a ring whose arc shows the reserve (intensity ÷
/// 1.5) over a faint full track, and a soft glow, both in the worn palette's colours and never
/// dimmed with the light itself; below a quarter of the reserve they pulse. Lives on a child of
/// the light, with the always-on short trail on another child.
class LightHalo : public ComponentOf<LightHalo> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<LightHalo>(FieldOf("ring", &LightHalo::_Ring), FieldOf("glow", &LightHalo::_Glow),
                                 FieldOf("shortTrail", &LightHalo::_ShortTrail));
  }
  LightHalo() = default;
  LightHalo(const LightHalo&) = default;

  static constexpr float LowIntensity = 0.25f;

  Ref<RingRenderer> _Ring;
  Ref<SpriteRenderer> _Glow;
  Ref<TrailRenderer> _ShortTrail;
  float _Radius = 0.42f;

  void OnFrame() override;

 private:
  double _clock = 0;
};
