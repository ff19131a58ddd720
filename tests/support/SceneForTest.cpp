/*
 * Builds the game scene without opening stored preferences, then steps it once by 0.02 s.
 */
#include "support/SceneForTest.h"

#include "engine/Engine.h"
#include "platform/Preferences.h"
#include "scene/GameScene.h"

void BuildSceneForTest(Engine& engine) {
  Preferences::Close();
  SceneOptions options;
  options.openPreferences = false;
  BuildGameScene(engine, options);
  engine.Step(0.02);
}
