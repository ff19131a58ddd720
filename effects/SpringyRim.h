#pragma once
#include "core/Vector.h"
#include "platform/Component.h"

class SpriteRenderer;

/// Shows that a body throws the light back rather than ending the run: a bright rim that
/// squashes where the light strikes it and springs back in a few quick, dying wobbles. Lives on
/// the body's object, with the rim's drawing on a child; it only reads the light's position.
class SpringyRim : public ComponentOf<SpringyRim> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<SpringyRim>(FieldOf("rim", &SpringyRim::_Rim),
                                  FieldOf("rimSquash", &SpringyRim::_Squash).Range(0, 0.6),
                                  FieldOf("rimSeconds", &SpringyRim::_Seconds).Range(0.05, 2),
                                  FieldOf("rimWobbles", &SpringyRim::_Wobbles).Range(0, 8));
  }
  SpringyRim() = default;
  SpringyRim(const SpringyRim&) = default;

  Ref<SpriteRenderer> _Rim;
  /// How far the rim gives at first (share of its size), how long it wobbles, and how often.
  float _Squash = 0.22f;
  float _Seconds = 0.45f;
  float _Wobbles = 2.5f;

  /// The squash (0 to _Squash, signed while it springs back) `t` seconds after a strike.
  float SquashAt(float t) const;
  bool Touching() const { return _touching; }

  void OnFrame() override;
  void OnEnabled() override;

 private:
  bool _touching = false;
  float _since = 1e9f;
  float _degrees = 0;
};
