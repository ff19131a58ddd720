// The shaft's feedback in the authored scene: the best line, the stage banner, the death flash.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/ShaftEffects.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "scene/GameScene.h"
#include "support/GameManagerTestAccess.h"
#include "support/SceneForTest.h"

namespace {

// Steps the real scene by hand at 60 frames per second, so that times can be counted in frames.
class EffectsScene : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSceneForTest(engine);
    GameObject* o = engine.scene().Find("Shaft Effects");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use effects
    // without a null check.
    ASSERT_NE(o, nullptr);
    effects = o->GetComponent<ShaftEffects>();
    ASSERT_NE(effects, nullptr);
  }
  void TearDown() override { Preferences::Close(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
  }
  Engine engine;
  // Points at a component found in the engine's scene; the fixture does not own it.
  ShaftEffects* effects = nullptr;
};

TEST_F(EffectsScene, TheBestToBeatIsALineAtItsHeightUntilTheLightCrossesIt) {
  GameManager::SetHighScore(150);
  GameManagerTestAccess::SetGameState(GameState::Playing);
  Frames(2);
  Player* light = GameManager::Player();
  const float start = GameManager::PlayerStartingPosition().y;
  ASSERT_FALSE(std::isnan(effects->BestLineY()));
  // The score is turned into height above the start: the line sits 150 / _ScorePerUnit units over
  // the player's starting position.
  EXPECT_NEAR(effects->BestLineY(), start + 150 / effects->_ScorePerUnit, 0.2f);
  ASSERT_NE(effects->_BestLine, nullptr);
  EXPECT_TRUE(effects->_BestLine->enabled());
  EXPECT_NEAR(effects->_BestLine->transform().position().y, effects->BestLineY(), 1e-4f);
  // Climbing one unit brings the line one unit nearer in score terms, not in the world.
  const float line = effects->BestLineY();
  light->transform().SetPosition({0, start + 1, 0});
  // Height and score change before the same frame, so the effects see them as one climb, and the
  // line must keep its place in the world.
  GameManagerTestAccess::SetScore(5);
  Frames(1);
  EXPECT_NEAR(effects->BestLineY(), line, 0.05f);
  // Passing the best: a flourish at the line, then the line goes.
  const std::size_t sparks = effects->_Sparks->aliveCount();
  // The best is 150, so 151 is the first whole score that passes it. Sparks are compared with the
  // count taken just before, as some may already be alive.
  GameManagerTestAccess::SetScore(151);
  Frames(1);
  EXPECT_GT(effects->_Sparks->aliveCount(), sparks);
  Frames(60);
  EXPECT_TRUE(std::isnan(effects->BestLineY()));
  EXPECT_FALSE(effects->_BestLine->enabled());
}

// A best of 20 is too low to get a line. Its absence shows in two ways that must agree: a NaN
// height and a disabled renderer.
TEST_F(EffectsScene, NoLineWithoutABestWorthBeating) {
  GameManager::SetHighScore(20);
  GameManagerTestAccess::SetGameState(GameState::Playing);
  Frames(2);
  EXPECT_TRUE(std::isnan(effects->BestLineY()));
  EXPECT_FALSE(effects->_BestLine->enabled());
}

TEST_F(EffectsScene, AStageUpShowsItsNumberForOneSecond) {
  GameManagerTestAccess::SetGameState(GameState::Playing);
  GameManagerTestAccess::SetScoreStage(3);
  ASSERT_NE(effects->_StageBanner, nullptr);
  Frames(1);
  EXPECT_TRUE(effects->_StageBanner->gameObject().activeSelf());
  EXPECT_EQ(effects->_StageBanner->text(), "STAGE 3");
  // Together with the frame above this makes 63 frames, or 1.05 seconds, just past the banner's
  // one second.
  Frames(62);
  EXPECT_FALSE(effects->_StageBanner->gameObject().activeSelf());
}

TEST_F(EffectsScene, ADeathBurstsAndFlashesTheEdgeItCrossed) {
  GameManagerTestAccess::SetGameState(GameState::Playing);
  Frames(1);
  // Below the view: the bottom edge flashes.
  GameManager::Player()->transform().SetPosition({0, GameManager::Instance()->transform().position().y - 5.3f, 0});
  // The light is moved below the view before the state changes, so that the death is handled with
  // the light already past the bottom edge.
  GameManagerTestAccess::SetGameState(GameState::Dead);
  Frames(1);
  ASSERT_NE(effects->_EdgeFlash, nullptr);
  EXPECT_TRUE(effects->_EdgeFlash->enabled());
  EXPECT_GT(effects->_EdgeFlash->bottomColor.a, 0.3f);
  // Only the lower end of the gradient is visible; the upper end stays fully transparent.
  EXPECT_FLOAT_EQ(effects->_EdgeFlash->topColor.a, 0);
  EXPECT_GT(effects->_Sparks->aliveCount(), 10u);
  // By now 41 frames, about 0.68 seconds, have passed since the death, and the flash must be over.
  Frames(40);
  EXPECT_FALSE(effects->_EdgeFlash->enabled());
}

}  // namespace
