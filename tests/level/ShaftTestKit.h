#pragma once
// Shared pieces of the shaft tests: the game test scene with the screen frame on its camera,
// a recording obstacle kind and a recording power-up kind, and template makers.
#include <memory>
#include <string>
#include <vector>

#include "level/BaseObstacle.h"
#include "powerups/BasePowerUp.h"
#include "support/GameTestScene.h"

/// The frame step the shaft tests advance by (a power of two: whole steps make exact times).
inline constexpr double ShaftStep = 1.0 / 32;

class Collectable;
class ObstacleManager;
class ScreenColliders;

/// An obstacle kind that reserves `height` on the cursor and records every offer.
class ProbeObstacle : public ComponentOf<ProbeObstacle, BaseObstacle> {
 public:
  ProbeObstacle() = default;
  ProbeObstacle(const ProbeObstacle&) = default;

  float height = 1;
  bool acceptsPowerUps = false;
  bool takesCoins = true;
  /// Every Regenerate's argument, in order.
  std::vector<BasePowerUp*> offers;
  Collectable* coin = nullptr;

  bool Regenerate(BasePowerUp* powerUp) override;
  bool CanAddCoins() const override { return takesCoins; }
  void AddCoins(Collectable& c) override;
  /// The protected left-view handler, as the platform or a wall piece would call it.
  void RaiseLeftView() { OnLeftView(); }
};

/// A power-up kind that counts its effect's switches.
class ProbePowerUp : public ComponentOf<ProbePowerUp, BasePowerUp> {
 public:
  ProbePowerUp() = default;
  ProbePowerUp(const ProbePowerUp&) = default;
  int activations = 0;
  int deactivations = 0;
  void Activate() override;
  void Deactivate() override { ++deactivations; }
};

/// The game test scene plus the screen frame, ready for shaft content to be added before the
/// first frame (which runs ObstacleManager.Initialize).
struct ShaftTestScene {
  explicit ShaftTestScene(GameTestSceneOptions options = {});

  /// An inactive template object with a drawing and a ProbeObstacle, named `name`.
  ProbeObstacle& AddProbeDefinition(const std::string& name, int scoreStage, float height = 1);
  /// The inactive coin template, set on the manager.
  Collectable& AddCoinTemplate();
  /// A pooled power-up with a drawing and its own indicator, added to the manager's list.
  ProbePowerUp& AddPowerUp(const std::string& name);
  /// A HUD container for indicators.
  GameObject& IndicatorContainer();

  /// Moves the camera (and the frame with it) so that its view starts at `bottom`.
  void MoveViewBottomTo(float bottom);

  std::unique_ptr<GameTestScene> game;
  ObstacleManager* manager = nullptr;
  ScreenColliders* frame = nullptr;
  GameObject* indicatorContainer = nullptr;
};

/// How many times `o` appears in `list`.
int CountIn(const std::vector<BaseObstacle*>& list, const BaseObstacle* o);
