#pragma once
// A small game scene for tests: the camera object with the game manager and its companions, the
// light with its guide, the two ad placements and the interface's three panels, built the way
// the authored scene is (loading, then every OnCreated), on a manual clock.
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/Audio.h"
#include "platform/Drawing2D.h"
#include "platform/Physics2D.h"
#include "platform/PostProcessing.h"

class CanvasGroupHelper;
class GameManager;
class InterfaceManager;
class ObstacleManager;
class Player;
class ProjectileGuide;
class TouchInput;
class VideoAds;

struct GameTestSceneOptions {
  int seed = 0;
  float baseMoveSpeed = 2;
  /// Light's mass, kilograms, and its gravity scale.
  float mass = 1;
  float gravityScale = 1;
  Vector3 lightPosition{0, -3, 0};
  Vector3 cameraPosition{0, 0, -10};
  /// A folder whose preferences file the scene starts with (a later launch); empty for a fresh
  /// in-memory store.
  std::string preferencesFolder;
};

class GameTestScene {
 public:
  /// Resets every class-wide value and the in-memory preferences, then builds the scene.
  explicit GameTestScene(GameTestSceneOptions options = {});
  ~GameTestScene();

  /// Runs one frame of dt seconds (1/60 by default).
  void Frame(double dt = 1.0 / 60);
  /// Runs frames of dt until `seconds` of game time have passed.
  void Run(double seconds, double dt = 1.0 / 3);

  std::unique_ptr<Engine> engine;
  GameObject* cameraObject = nullptr;
  Camera* camera = nullptr;
  AudioSource* sound = nullptr;
  AudioSource* music = nullptr;
  PostProcessVolume* volume = nullptr;
  PostProcessProfileRef high;
  PostProcessProfileRef low;
  GameManager* manager = nullptr;
  TouchInput* touch = nullptr;
  ObstacleManager* obstacles = nullptr;
  GameObject* light = nullptr;
  Rigidbody2D* body = nullptr;
  SpriteRenderer* sprite = nullptr;
  TrailRenderer* trail = nullptr;
  ProjectileGuide* guide = nullptr;
  Player* player = nullptr;
  VideoAds* rewarded = nullptr;
  VideoAds* skippable = nullptr;
  InterfaceManager* ui = nullptr;
  CanvasGroupHelper* mainMenu = nullptr;
  CanvasGroupHelper* hud = nullptr;
  CanvasGroupHelper* spawnMenu = nullptr;
  AudioClipRef deathClip;
  AudioClipRef stageUpClip;
  AudioClipRef resurrectClip;
  AudioClipRef throwClip;
};

/// Records every one-shot that is played, for as long as it lives.
class PlayedSounds {
 public:
  PlayedSounds();
  ~PlayedSounds();
  struct Play {
    const AudioClip* clip;
    float volume;
  };
  /// How many times clip was played.
  int Count(const AudioClipRef& clip) const;
  const std::vector<Play>& plays() const { return _plays; }

 private:
  std::vector<Play> _plays;
};
