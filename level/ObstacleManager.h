#pragma once
#include <vector>

#include "platform/Component.h"

class BasePowerUp;

/// Fills the endless shaft from pools of obstacles and recycles them as the camera climbs.
/// The placement cursor is class-wide.
class ObstacleManager : public ComponentOf<ObstacleManager> {
 public:
  ObstacleManager() = default;
  ObstacleManager(const ObstacleManager&) = default;

  /// World y at which the bottom of the next obstacle goes.
  static float NextY();
  /// Cursor value for a fresh shaft; set by the screen frame when it is created.
  static float InitialNextY();
  static void SetInitialNextY(float y);

  /// Builds the pools and fills the shaft from InitialNextY.
  void Initialize();
  /// Clears the shaft and fills it anew from nextY (world units).
  void RegenerateAll(float nextY);
  /// The configured power-ups.
  const std::vector<BasePowerUp*>& PowerUps() const { return _PowerUps; }

  /// Back to the state of a fresh process (a new scene).
  static void ResetStatics();

  std::vector<BasePowerUp*> _PowerUps;

 private:
  static void SetNextY(float y);
};
