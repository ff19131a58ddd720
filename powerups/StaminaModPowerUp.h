#pragma once
#include "powerups/BasePowerUp.h"

/// Gives the light a fixed full intensity, a stronger launch and a visible trail.
class StaminaModPowerUp : public ComponentOf<StaminaModPowerUp, BasePowerUp> {
 public:
  StaminaModPowerUp() = default;
  StaminaModPowerUp(const StaminaModPowerUp&) = default;

  /// Swipe cap while the effect lasts, and outside it. Screen fractions.
  static constexpr float BoostedForceVector = 0.8f;
  static constexpr float NormalForceVector = 0.6f;

  void Activate() override;
  void Deactivate() override;
};
