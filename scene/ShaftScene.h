#pragma once
// The authored shaft: obstacle and coin templates, the obstacle manager's configuration, the
// screen frame and the power-ups with their HUD indicators, built from content/obstacles.json
// and content/powerups.json.
#include <string>
#include <vector>

class BasePowerUp;
class Collectable;
class GameObject;
class ObstacleManager;
class PowerUpUI;
class ScreenColliders;

/// Physics layers of the shaft's colliders (the screen frame uses ScreenColliders::DeathColliderLayer).
struct ShaftLayers {
  static constexpr int Obstacles = 8;
  static constexpr int Pickups = 9;
};

/// What BuildShaftScene made.
struct ShaftScene {
  ObstacleManager* manager = nullptr;
  ScreenColliders* frame = nullptr;
  Collectable* coinTemplate = nullptr;
  std::vector<BasePowerUp*> powerUps;
  /// One per power-up, in the same order.
  std::vector<PowerUpUI*> indicators;
};

/// The folder of the authored content files.
std::string ShaftContentFolder();

/// Builds the shaft into the scene being loaded. `cameraObject` is the climbing camera's object
/// carrying the ObstacleManager (the screen frame is added to it); `lightLayer` is the physics
/// layer of the light, which is made to collide with the frame, the obstacles and the pickups;
/// `indicatorContainer` is the HUD element that holds the power-up indicators. Missing or broken
/// content files are logged and leave the shaft empty of what they describe.
ShaftScene BuildShaftScene(GameObject& cameraObject, int lightLayer, GameObject& indicatorContainer,
                           const std::string& contentFolder = ShaftContentFolder());

/// A row for the power-up indicators at the top of `canvas`, below the score, for a HUD that
/// has no place of its own for them.
GameObject& CreatePowerUpIndicatorContainer(GameObject& canvas);
