#pragma once
#include "level/BaseObstacle.h"

/// A round body of random size at a random sideways position that pulses gently and, when
/// animated, slides from side to side. Carries neither coins nor power-ups; how it treats the
/// light (bounce or death) is its template's collider.
class BouncyObstacle : public ComponentOf<BouncyObstacle, BaseObstacle> {
 public:
  static constexpr auto Fields() {
    using B = BouncyObstacle;
    return FieldTable<B>(FieldOf("minSize", &B::_MinSize), FieldOf("maxSize", &B::_MaxSize),
                         FieldOf("bouncingRate", &B::_BouncingRate), FieldOf("minPosition", &B::_MinPosition),
                         FieldOf("maxPosition", &B::_MaxPosition), FieldOf("moveSpeed", &B::_MoveSpeed),
                         FieldOf("animate", &B::_Animate));
  }

  /// Smallest diameter, fraction of the screen height.
  float _MinSize = 0.1f;
  /// Largest diameter, fraction of the screen height.
  float _MaxSize = 0.3f;
  /// Pulse speed; each half of a pulse lasts 1 / rate seconds. Units are 1/time.
  float _BouncingRate = 2;
  /// Left end of the placement range and of the slide, world x.
  float _MinPosition = -2;
  /// Right end of the placement range and of the slide, world x.
  float _MaxPosition = -2;
  /// Each leg of the slide lasts 1 / speed seconds. Units are 1/time.
  float _MoveSpeed = 2;
  /// Whether the body slides sideways.
  bool _Animate = false;

  /// Diameter drawn by the last Regenerate, world units (the body's uniform scale).
  float Size() const { return _Size; }
  /// The x drawn by the last Regenerate.
  float StartPosition() const { return _StartPosition; }

  void OnEnabled() override;
  bool Regenerate(BasePowerUp* powerUp) override;
  bool CanAddCoins() const override { return false; }
  /// Not supported for this kind (the manager asks CanAddCoins first): logs and does nothing.
  void AddCoins(Collectable& coin) override;

  /// The body is never wider than the screen less this. Units are world units.
  static constexpr float MinimumClearance = 1.0f;

 private:
  Routine DollyAnimation();
  Routine MoveAnimation();

  float _Size = 0;
  float _StartPosition = 0;
};
