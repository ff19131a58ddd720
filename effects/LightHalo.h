#pragma once
#include "core/Color.h"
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
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<LightHalo>(FieldOf("ring", &LightHalo::_Ring), FieldOf("glow", &LightHalo::_Glow),
                                 FieldOf("shortTrail", &LightHalo::_ShortTrail), FieldOf("core", &LightHalo::_Core),
                                 FieldOf("ringRadius", &LightHalo::_Radius),
                                 FieldOf("coreDimmest", &LightHalo::_CoreDimmest).Range(0, 1),
                                 FieldOf("coreBrightest", &LightHalo::_CoreBrightest).Range(0, 1));
  }
  LightHalo() = default;
  LightHalo(const LightHalo&) = default;

  static constexpr float LowIntensity = 0.25f;

  Ref<RingRenderer> _Ring;
  Ref<SpriteRenderer> _Glow;
  Ref<TrailRenderer> _ShortTrail;
  /// The bright centre the eye follows: it dims with the reserve like the light, but never so
  /// far that it stops standing out from the shaft behind it.
  Ref<SpriteRenderer> _Core;
  float _Radius = 0.42f;
  /// The core's least relative luminance (at intensity 0.1 and below), and at full intensity.
  float _CoreDimmest = 0.5f;
  float _CoreBrightest = 0.85f;

  /// The core's colour for a palette colour `base` at `intensity`.
  Color CoreColor(Color base, float intensity) const;
  /// Relative luminance of a colour (sRGB), and the contrast ratio of two, as for text.
  static float Luminance(Color c);
  static float Contrast(Color a, Color b);

  void OnFrame() override;

 private:
  /// The luminance the core is lifted to at `intensity`, and the lift itself.
  float CoreLuminance(float intensity) const;
  static Color LiftTo(Color base, float luminance);
  double _clock = 0;
  /// The last core colour and what it was made from: the search runs only when one changes
  /// (the luminance wanted stays put while the reserve is above full strength).
  struct CoreMemo {
    Color base{}, core{};
    float luminance = -1;
  } _coreMemo;
};
