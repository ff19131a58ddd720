/*
 * Runs a small game scene for exact amounts of time and compares the result with numbers worked
 * out by hand. The timed tests build a GameTestScene, run one frame to get start-up out of the
 * way, set score and state through Access, and then measure the next frame. GameManager is reached
 * through static calls, so the scene's lifetime is what separates one case from the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/GameManager.h"
#include "online/VideoAds.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"

namespace {

using Access = GameManagerTestAccess;

// The climb speed is the base plus one unit per 750 points, and that bonus stops at 2. Base 1 with
// 375 points gives 1 + 0.5 = 1.5, base 5 with 99999 points gives 5 + 2 = 7, and 2000 points give
// the same 4 as 1500.
TEST(CameraClimb, SpeedFollowsTheScoreUpToItsCap) {
  struct Case {
    float base;
    float score;
    float speed;
  };
  const Case cases[] = {{2, 0, 2}, {2, 750, 3}, {2, 1500, 4}, {2, 2000, 4}, {1, 375, 1.5f}, {5, 99999, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << " score " << c.score);
    GameTestSceneOptions options;
    options.baseMoveSpeed = c.base;
    GameTestScene scene(options);
    scene.Frame();
    Access::SetScore(c.score);
    Access::SetGameState(GameState::Playing);
    // Taken after the start-up frame, so the difference covers just the 0.1 s of climbing: 0.3
    // units at speed 3.
    float y0 = scene.cameraObject->transform().position().y;
    scene.Frame(0.1);
    EXPECT_FLOAT_EQ(GameManager::CameraMovementSpeed(), c.speed);
    EXPECT_NEAR(scene.cameraObject->transform().position().y - y0, c.speed * 0.1f, 1e-4);
  }
}

TEST(CameraClimb, StandsStillOutsidePlayAndKeepsItsLastSpeed) {
  GameTestScene scene;
  scene.Frame();
  Vector3 start = scene.cameraObject->transform().position();
  scene.Frame(0.2);
  EXPECT_EQ(scene.cameraObject->transform().position(), start);
  EXPECT_EQ(GameManager::CameraMovementSpeed(), 0.0f);

  Access::SetScore(750);
  Access::SetGameState(GameState::Playing);
  scene.Frame(0.1);
  GameManager::Die();
  Vector3 atDeath = scene.cameraObject->transform().position();
  scene.Frame(0.2);
  EXPECT_EQ(scene.cameraObject->transform().position(), atDeath);
  // The speed still reads 2 + 750 / 750 = 3 after death although the camera stands still, so a
  // reader that wants to know whether the camera moves must also look at the game state.
  EXPECT_FLOAT_EQ(GameManager::CameraMovementSpeed(), 3);
}

TEST(PhysicsStepScore, VelocityTurnsIntoScoreWithTheMultipliers) {
  struct Case {
    float vy;
    float up;
    float down;
    float startScore;
    float expected;  ///< after one 0.02 s step
  };
  // The change is vy * 0.1 times the multiplier for that direction: 5 * 0.1 * 2 = 1 takes 10 to
  // 11. In the last row 0.2 - 0.5 would be -0.3, which is stored as 0.
  const Case cases[] = {
      {5, 1, 1, 10, 10.5f},  // rising, tenth of the velocity per step
      {5, 2, 0, 10, 11},     // rising uses the upward multiplier
      {-5, 1, 1, 10, 9.5f},  // falling gives the points back
      {-5, 2, 0, 10, 10},    // a downward multiplier of 0 makes falls free
      {-5, 1, 1, 0.2f, 0},   // and the score stops at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vy " << c.vy << " up " << c.up << " down " << c.down);
    GameTestSceneOptions options;
    // Without gravity the velocity is still exactly vy when the step turns it into score.
    options.gravityScale = 0;
    GameTestScene scene(options);
    scene.Frame(0.02);
    Access::SetScore(c.startScore);
    GameManager::SetUpwardScoreMultiplier(c.up);
    GameManager::SetDownwardScoreMultiplier(c.down);
    scene.body->SetBodyType(RigidbodyType2D::Dynamic);
    scene.body->SetVelocity({0, c.vy});
    Access::SetGameState(GameState::Playing);
    scene.Frame(0.02);
    EXPECT_NEAR(GameManager::Score(), c.expected, 1e-4);
  }
}

TEST(PhysicsStepScore, RecoversHalfAnIntensityPerSecondOfPlay) {
  GameTestScene scene;
  scene.Frame(0.02);
  scene.player->SetIntensity(0.2f);
  scene.Frame(0.2);
  EXPECT_FLOAT_EQ(scene.player->Intensity(), 0.2f);  // not playing yet: no recovery
  Access::SetGameState(GameState::Playing);
  scene.Frame(0.2);  // ten steps
  EXPECT_NEAR(scene.player->Intensity(), 0.3f, 1e-4);
  EXPECT_EQ(GameManager::Score(), 0.0f);  // at rest: no score
}

// Loading coins goes by the same rule as earning them: a balance that differs from 0 counts as one
// change and adds 0.1 intensity, whatever its size. So 12 coins start the light at 1.1 and 0 coins
// leave it at 1.
TEST(FirstFrame, LoadsTheSavedState) {
  struct Case {
    int coins;
    float intensity;
  };
  for (const Case& c : {Case{0, 1.0f}, Case{12, 1.1f}}) {
    GameTestScene scene;
    // Written before the first frame, because that frame is what reads them.
    Preferences::SetInt("HighScore", 321);
    Preferences::SetInt("Coins", c.coins);
    Preferences::SetInt("GamesPlayed", 4);
    scene.Frame();
    EXPECT_EQ(GameManager::HighScore(), 321.0f);
    EXPECT_EQ(GameManager::Coins(), c.coins);
    EXPECT_EQ(GameManager::GamesPlayed(), 4);
    EXPECT_FLOAT_EQ(scene.player->Intensity(), c.intensity);
    EXPECT_EQ(GameManager::PlayerStartingPosition(), Vector3(0, -3, 0));
    EXPECT_EQ(GameManager::CameraStartingPosition(), Vector3(0, 0, -10));
    // The between-runs ad starts loading.
    EXPECT_EQ(scene.skippable->MakeReadyCallsForTesting(), 1);
  }
}

std::vector<int> Draws(int seed) {
  GameTestSceneOptions options;
  options.seed = seed;
  GameTestScene scene(options);
  std::vector<int> out;
  // The wide range makes it practically impossible for two different sequences to agree on all
  // eight draws.
  for (int i = 0; i < 8; ++i) out.push_back(GameManager::Random()->Next(1000000));
  return out;
}

TEST(SeededRandom, FixedSeedRepeatsAndZeroDoesNot) {
  EXPECT_EQ(Draws(7), Draws(7));
  EXPECT_NE(Draws(7), Draws(8));
  // Seed 0 asks for a different sequence in each scene, so a run that must be repeatable needs a
  // non-zero seed.
  EXPECT_NE(Draws(0), Draws(0));
}

}  // namespace
