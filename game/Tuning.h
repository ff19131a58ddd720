#pragma once
// The numbers that set how a run feels, shared by the game and by the simulator's bot (which
// plans throws with the same costs and recoveries).
#include <algorithm>

struct Tuning {
  /// Intensity a throw spends per unit of strength (a full swipe is strength 1).
  static constexpr float ThrowCost = 1.35f;
  /// Intensity the light regains per second of play.
  static constexpr float IntensityRecoveryPerSecond = 0.5f;
  /// Intensity the light regains with every change of the coin balance.
  static constexpr float IntensityPerCoin = 0.1f;
  /// Vertical speed (world units per second) that scores one point per second.
  static constexpr float VelocityPerPoint = 10.0f;
  /// Score points per world unit per second the camera climbs faster.
  static constexpr float ScorePerClimbSpeed = 750.0f;
  /// The rewarded ad is offered from this score on, or from this share of the best score.
  static constexpr float RewardedAdScore = 600;
  static constexpr float RewardedAdShareOfBest = 0.5f;

  /// The camera's climb speed at a score: the base speed plus a capped score-driven part.
  static float ClimbSpeed(float baseSpeed, float score, float cap) {
    return baseSpeed + std::min(score / ScorePerClimbSpeed, cap);
  }
  /// Whether a run at this score has earned the offer of the rewarded ad.
  static bool EarnsRewardedAd(float score, float bestScore) {
    return score >= bestScore * RewardedAdShareOfBest || score >= RewardedAdScore;
  }
};
