#pragma once
#include "platform/Component.h"

class BasePowerUp;
class Collectable;

/// Base of every obstacle kind in the shaft. The obstacle manager pools the instances and places
/// them through Regenerate; an instance goes back to the pool when it leaves the view.
class BaseObstacle : public Component {
 public:
  BaseObstacle() = default;

  /// Placed in the shaft. Setting it shows or hides the whole object (drawing, collision, routines).
  bool IsUsed() const { return _IsUsed; }
  void SetIsUsed(bool used);

  /// A copy of this obstacle's object at the same place; returns the copy's obstacle.
  BaseObstacle& Generate() const;

  /// Places the obstacle at the cursor; true when it placed `powerUp` (which may be null).
  virtual bool Regenerate(BasePowerUp* powerUp) = 0;
  /// Whether a coin may go with this obstacle.
  virtual bool CanAddCoins() const = 0;
  /// Puts the coin beside the obstacle and shows it.
  virtual void AddCoins(Collectable& coin) = 0;

 protected:
  /// Pools the obstacle, unless it is already hidden (hiding raises this hook as well).
  void OnLeftView() override;

 private:
  bool _IsUsed = false;
};
