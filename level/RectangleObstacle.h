#pragma once
#include "core/Vector.h"
#include "level/BaseObstacle.h"
#include "level/ObstacleAlignment.h"

/// The bar: a rectangle of random size that hangs from the left or right screen edge, or floats
/// in the middle, possibly tilted. The only kind that carries power-ups (edge bars only). Its
/// object's scale is the bar's size in world units.
class RectangleObstacle : public ComponentOf<RectangleObstacle, BaseObstacle> {
 public:
  static constexpr auto Fields() {
    using R = RectangleObstacle;
    return FieldTable<R>(FieldOf("allowLeft", &R::AllowLeft), FieldOf("allowCenter", &R::AllowCenter),
                         FieldOf("allowRight", &R::AllowRight), FieldOf("minSize", &R::MinSize),
                         FieldOf("maxSize", &R::MaxSize));
  }

  /// Where the last Regenerate put the bar.
  ObstacleAlignment Alignment = ObstacleAlignment::Left;
  bool AllowLeft = true;
  bool AllowCenter = false;
  bool AllowRight = false;
  /// Smallest width and height, fractions of the screen width and height.
  Vector2 MinSize{0.25f, 0.25f};
  /// Largest width and height, fractions of the screen width and height.
  Vector2 MaxSize{0.75f, 0.75f};

  /// The width fraction drawn by the last Regenerate, before the width cap.
  float HorizontalScreenFillPercent() const { return _HorizontalScreenFillPercent; }

  bool Regenerate(BasePowerUp* powerUp) override;
  bool CanAddCoins() const override { return true; }
  void AddCoins(Collectable& coin) override;

  /// The bar always leaves this much of its row open. Units are world units.
  static constexpr float MinimumOpening = 2.0f;
  /// Gap between the bar's centre-plus-height and a power-up placed on it. World units.
  static constexpr float PowerUpOffset = 0.3f;

 private:
  float _HorizontalScreenFillPercent = 0;
};
