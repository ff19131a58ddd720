#pragma once
#include <vector>

#include "platform/NotCopied.h"

class BaseObstacle;
class ObstacleManager;

/// One obstacle kind of the shaft: its template and the score stage from which it is placed.
/// The manager fills Instances with the pooled copies of the template.
class ObstacleDefinition {
 public:
  ObstacleDefinition() = default;
  ObstacleDefinition(BaseObstacle* obstacle, int scoreStage) : ScoreStage(scoreStage), Obstacle(obstacle) {}

  /// The copies made from Obstacle; empty until the manager's Initialize.
  const std::vector<BaseObstacle*>& Instances() const { return _Instances; }

  /// First score stage at which this kind is placed.
  int ScoreStage = 1;
  /// The template; stored inactive in the scene so that it never plays itself.
  BaseObstacle* Obstacle = nullptr;

 private:
  friend class ObstacleManager;
  // The copies are the manager's that made them: a copied definition (a copied manager's) has none.
  NotCopied<std::vector<BaseObstacle*>> _Instances;
};
