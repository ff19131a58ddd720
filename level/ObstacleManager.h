#pragma once
#include <vector>

#include "level/ObstacleDefinition.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"
#include "platform/SceneStatic.h"

class BaseObstacle;
class BasePowerUp;
class Collectable;

/// Fills the endless shaft from fixed pools (an Object Pool): MaximumObjects instances of every
/// obstacle definition and ten coins are made once by Initialize, then only moved and switched
/// on and off. A class-wide cursor, NextY, says where the next obstacle goes.
class ObstacleManager : public ComponentOf<ObstacleManager> {
 public:
  static constexpr auto Fields() {
    // Below 2 s between power-ups, or under 5 obstacles ahead, the shaft would place obstacles
    // inside the view.
    using O = ObstacleManager;
    return FieldTable<O>(FieldOf("maximumObjects", &O::MaximumObjects).Range(5, 20),
                         FieldOf("powerUpDelay", &O::_PowerUpDelay).Range(2, 30));
  }
  /// Compared as the double nearest to the single-precision 0.35.
  static constexpr float CollectableAppearanceChance = 0.35f;
  /// Coins in the pool.
  static constexpr int CollectableCount = 10;

  /// The placement cursor: world y of the bottom of the next obstacle.
  static float NextY() { return s_NextY; }
  /// Cursor of a fresh shaft, just above the top of the screen; set by ScreenColliders.
  static float InitialNextY() { return s_InitialNextY; }
  static void SetInitialNextY(float y) { s_InitialNextY = y; }
  /// Reserves `height` on the cursor plus a 1-unit gap; returns the centre y. World units.
  static float GetNextY(float height);
  /// Moves the cursor up by `space`. World units.
  static void AddSpace(float space);

  /// Instances per definition, and the size of the working set; 5 to 20.
  int MaximumObjects = 5;
  /// Least time between two placed power-ups, seconds of the game clock; 2 to 30.
  float _PowerUpDelay = 5;
  std::vector<ObstacleDefinition> ObstacleDefinitions;
  std::vector<BasePowerUp*> _PowerUps;
  /// The coin template ("Collectables"); stored inactive, so its copies start hidden.
  ::Collectable* Collectable = nullptr;

  const std::vector<BasePowerUp*>& PowerUps() const { return _PowerUps; }

  /// Builds the pools, subscribes to stage changes and fills the shaft from InitialNextY.
  void Initialize();
  /// Clears the shaft and fills it anew from `nextY` with the kinds of the current stage.
  void RegenerateAll(float nextY);
  /// Pools an obstacle that left the view and may place a replacement at the cursor.
  void AddUnusedObstacle(BaseObstacle& obstacle);
  /// Pools a coin that left the view.
  void AddUnusedCollectable(::Collectable& coin);
  /// Brings the kinds of exactly this stage into play.
  void GameManager_OnScoreStageChanged(int scoreStage);

  /// The pools, for inspection.
  const std::vector<BaseObstacle*>& UsedObstacles() const { return _UsedObstacles; }
  const std::vector<BaseObstacle*>& UnusedObstacles() const { return _UnusedObstacles; }
  const std::vector<::Collectable*>& UsedCollectables() const { return _UsedCollectables; }
  const std::vector<::Collectable*>& UnusedCollectables() const { return _UnusedCollectables; }
  BasePowerUp* AvailablePowerUp() const { return _AvailablePowerUp; }
  float LastPowerUpTime() const { return _LastPowerUpTime; }

 private:
  /// A power-up to offer, or null.
  BasePowerUp* GetRandomPowerUp();

  inline static SceneStatic<float> s_NextY{0};
  inline static SceneStatic<float> s_InitialNextY{0};

  // The pools and the power-up timing are this manager's own (its instances, its shaft): a copy
  // starts with none and builds its own in Initialize.
  NotCopied<float> _LastPowerUpTime;
  NotCopied<BasePowerUp*> _AvailablePowerUp;
  NotCopied<std::vector<BaseObstacle*>> _UsedObstacles;
  NotCopied<std::vector<BaseObstacle*>> _UnusedObstacles;
  NotCopied<std::vector<::Collectable*>> _UsedCollectables;
  NotCopied<std::vector<::Collectable*>> _UnusedCollectables;
  NotCopied<std::vector<BasePowerUp*>> _Candidates;  ///< scratch for GetRandomPowerUp; no allocation in play
};
