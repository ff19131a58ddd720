#pragma once
#include <array>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/Drawing2D.h"
#include "platform/Fields.h"

class BaseObstacle;

/// What the top edge tells of one obstacle about to come into view.
struct ObstacleHint {
  enum class Kind { Bar, TiltedBar, Wall, Body };
  Kind kind = Kind::Bar;
  /// The stretches of the row the obstacle blocks, world x from and to; the rest is its gap.
  int spanCount = 0;
  std::array<Vector2, 2> spans{};
  /// World units from the top edge up to the obstacle's lowest point.
  float distance = 0;
  Color color{};
  const BaseObstacle* obstacle = nullptr;
};

/// Tells the player what comes next: for every obstacle just above the top edge of the view, a
/// mark along that edge over the part of the row it blocks, so its gap shows as the space
/// between marks. Bars and walls are flat strips, a tilted bar a thinner one, a round body a
/// dot. A mark shows from `_LeadSeconds` of climb before its obstacle comes into view (never
/// less than `_MinimumLead` world units) and brightens as it nears. Lives on the camera's
/// object and draws with a pool made at load; it only reads the shaft.
class ObstacleHints : public ComponentOf<ObstacleHints> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<ObstacleHints>(FieldOf("leadSeconds", &ObstacleHints::_LeadSeconds).Range(0.2, 5),
                                     FieldOf("minimumLead", &ObstacleHints::_MinimumLead).Range(0, 10),
                                     FieldOf("thickness", &ObstacleHints::_Thickness).Range(0.02, 1),
                                     FieldOf("faintestAlpha", &ObstacleHints::_FaintestAlpha).Range(0, 1),
                                     FieldOf("barSprite", &ObstacleHints::_BarSprite).Asset("rounded_bar"),
                                     FieldOf("dotSprite", &ObstacleHints::_DotSprite).Asset("dot"),
                                     FieldOf("marks", &ObstacleHints::_Marks));
  }
  ObstacleHints() = default;
  ObstacleHints(const ObstacleHints&) = default;

  float _LeadSeconds = 1.2f;
  float _MinimumLead = 2.5f;
  /// Thickness of a strip, world units, and the faintest a mark is drawn.
  float _Thickness = 0.2f;
  float _FaintestAlpha = 0.55f;
  /// The marks, made at load (one per blocked stretch shown at once at most).
  std::vector<Ref<SpriteRenderer>> _Marks;
  SpriteRef _BarSprite;
  SpriteRef _DotSprite;

  /// How far above the top edge the hints look, world units, at a climb of `cameraSpeed`.
  float LeadDistance(float cameraSpeed) const;
  /// The hints of this frame, nearest first.
  const std::vector<ObstacleHint>& Hints() const { return _hints; }

  void OnCreated() override;
  void OnFrame() override;

 private:
  void Draw();
  std::vector<ObstacleHint> _hints;
};
