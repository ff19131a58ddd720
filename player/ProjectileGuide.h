#pragma once
#include <vector>

#include "core/Color.h"
#include "core/Curve.h"
#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/Drawing2D.h"
#include "platform/NotCopied.h"

/// The row of dots that previews a throw: a straight line from the light in the throw's
/// direction, spaced by its strength, sized and faded by a curve of that strength. It shows
/// direction and strength only, not a falling path.
class ProjectileGuide : public ComponentOf<ProjectileGuide> {
 public:
  static constexpr auto Fields() {
    using G = ProjectileGuide;
    return FieldTable<G>(FieldOf("pointsCount", &G::PointsCount), FieldOf("pointSize", &G::PointSize),
                         FieldOf("pointSprite", &G::PointSprite).Asset("dot"),
                         // Older content keeps the curve under its former name.
                         FieldOf("magnitudeCurve", &G::MagnitudeCurve).Or("OpacityCurve"));
  }
  /// The dots' colour; only r, g and b are used (the curve sets the opacity).
  Color PointColor() const { return _PointColor; }
  void SetPointColor(Color c) { _PointColor = c; }

  /// Shows or updates the preview. startPos in world units; screenForce is the launch force
  /// divided by the force multiplier, so the dot spacing equals the capped, scaled swipe.
  void Start(Vector2 startPos, Vector2 screenForce);
  /// Hides the preview; the dots keep their last layout.
  void Stop();

  void OnFirstFrame() override;

  /// The parent of the dots; null before the first frame. Active exactly while showing.
  GameObject* GraphOrigin() const { return _dots.origin; }
  const std::vector<SpriteRenderer*>& Points() const { return _dots.points; }

  // Configured fields.
  int PointsCount = 8;
  /// Dot scale at a curve value of 1, world units.
  float PointSize = 0.1f;
  SpriteRef PointSprite;
  /// Swipe strength (screen fractions) to the dots' size factor and opacity.
  Curve MagnitudeCurve;

 private:
  Color _PointColor{};
  struct Dots {
    GameObject* origin = nullptr;
    std::vector<SpriteRenderer*> points;
  };
  /// The original's objects: a copy makes its own at its first frame.
  NotCopied<Dots> _dots;
};
