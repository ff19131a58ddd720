#pragma once
#include "core/Vector.h"
#include "powerups/BasePowerUp.h"

/// Changes the world's gravity while the effect lasts.
class GravityModPowerUp : public ComponentOf<GravityModPowerUp, BasePowerUp> {
 public:
  static constexpr auto Fields() {
    return FieldTable<GravityModPowerUp>(FieldOf("gravity", &GravityModPowerUp::_Gravity));
  }

  /// The normal gravity, restored when the effect ends. World units per second squared.
  static constexpr Vector2 Gravity{0, -9.81f};
  /// The gravity while the effect lasts. World units per second squared.
  Vector2 _Gravity{0, -9.81f};

  void Activate() override;
  void Deactivate() override;
};
