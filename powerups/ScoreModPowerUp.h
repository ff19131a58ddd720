#pragma once
#include "powerups/BasePowerUp.h"

/// Changes how height turns into score while the effect lasts.
class ScoreModPowerUp : public ComponentOf<ScoreModPowerUp, BasePowerUp> {
 public:
  static constexpr auto Fields() {
    return FieldTable<ScoreModPowerUp>(FieldOf("upwardsMultiplier", &ScoreModPowerUp::UpwardsMultiplier),
                                       FieldOf("downwardsMultiplier", &ScoreModPowerUp::DownwardsMultiplier));
  }

  /// Score factor while the light rises.
  float UpwardsMultiplier = 1.5f;
  /// Score factor while the light falls (0: falling costs nothing).
  float DownwardsMultiplier = 0;

  void Activate() override;
  /// Both multipliers go back to exactly 1.
  void Deactivate() override;
};
