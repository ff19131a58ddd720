#pragma once
#include "core/Event.h"
#include "core/Vector.h"
#include "level/BaseObstacle.h"

class ObstaclePart;

/// A wall across the whole shaft with one gap. Two child pieces (Left and Right) carry the
/// drawing and the colliders; the wall is pooled when its left piece leaves the view. Carries a
/// coin in the middle of the gap, never a power-up.
class HoleObstacle : public ComponentOf<HoleObstacle, BaseObstacle> {
 public:
  static constexpr auto Fields() {
    using H = HoleObstacle;
    return FieldTable<H>(FieldOf("minSize", &H::MinSize), FieldOf("maxSize", &H::MaxSize), FieldOf("left", &H::Left),
                         FieldOf("right", &H::Right));
  }
  /// x: smallest gap width, y: smallest wall thickness, fractions of the screen width and height.
  Vector2 MinSize{0.25f, 0.25f};
  /// x: largest gap width, y: largest wall thickness, fractions of the screen width and height.
  Vector2 MaxSize{0.5f, 0.5f};
  Ref<ObstaclePart> Left;
  Ref<ObstaclePart> Right;

  /// World x of the middle of the gap, from the last Regenerate.
  float CollectablePositionX() const { return _CollectablePositionX; }

  void OnCreated() override;
  bool Regenerate(BasePowerUp* powerUp) override;
  bool CanAddCoins() const override { return true; }
  void AddCoins(Collectable& coin) override;

  /// At least this much wall remains beside the gap. Units are world units.
  static constexpr float MinimumWall = 2.0f;

 private:
  float _CollectablePositionX = 0;
};
