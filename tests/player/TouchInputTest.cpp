#include <gtest/gtest.h>

#include "game/GameManager.h"
#include "online/VideoAds.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "player/TouchInput.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"
#include "ui/CanvasGroupHelper.h"

namespace {

using Access = GameManagerTestAccess;
constexpr float W = 1080, H = 1920;  // the test screen, pixels

/// Drives the first finger through frames of one physics step each.
class TouchInputTest : public ::testing::Test {
 protected:
  void SetUp() override { Make({}); }
  void Make(GameTestSceneOptions options) {
    options.gravityScale = 0;  // launches then show their force undisturbed
    scene.reset();
    scene = std::make_unique<GameTestScene>(options);
    scene->Frame(0.02);
  }
  void Down(Vector2 px, int finger = 0) {
    Input::FeedDown(finger, px);
    scene->Frame(0.02);
  }
  void Move(Vector2 px, int finger = 0) {
    Input::FeedMove(finger, px);
    scene->Frame(0.02);
  }
  void Up(int finger = 0) {
    Input::FeedUp(finger);
    scene->Frame(0.02);
  }
  /// Finger down at `from`, held at `to`; the guide shows from here if beyond the dead zone.
  void Hold(Vector2 from, Vector2 to) {
    Down(from);
    Move(to);
  }
  bool GuideShown() const { return scene->guide->GraphOrigin()->activeSelf(); }
  float ForceLength() const { return scene->touch->AppliedForce().Magnitude(); }

  std::unique_ptr<GameTestScene> scene;
};

TEST_F(TouchInputTest, DeadZoneIsStrict) {
  struct Case {
    float dragFraction;
    bool counts;
  };
  // 0.08 * H pixels is exactly a length of 0.08 (the float), which does not count.
  for (const Case& c : {Case{0.08f, false}, Case{0.0801f, true}, Case{0.05f, false}}) {
    SCOPED_TRACE(c.dragFraction);
    Make({});
    Hold({540, c.dragFraction * H}, {540, 0});
    EXPECT_EQ(GuideShown(), c.counts);
    Up();
    EXPECT_EQ(GameManager::GameState(), c.counts ? GameState::Playing : GameState::NotStarted);
    EXPECT_EQ(scene->body->bodyType(), c.counts ? RigidbodyType2D::Dynamic : RigidbodyType2D::Kinematic);
  }
}

TEST_F(TouchInputTest, ForceIsCappedAndScaledByIntensity) {
  struct Case {
    const char* what;
    Vector2 from, to;
    float intensity;
    float force;
  };
  const Case cases[] = {
      {"0.7 of the height is capped", {540, 0.9f * H}, {540, 0.2f * H}, 1, 240},
      {"the full height is capped too", {540, H}, {540, 0}, 1, 240},
      {"half the width is not capped", {810, 960}, {270, 960}, 1, 200},
      {"half intensity throws half as hard", {540, H}, {540, 0}, 0.5f, 120},
      {"a reserve above 1 adds nothing", {540, H}, {540, 0}, 1.5f, 240},
      {"an empty light throws nothing", {540, H}, {540, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make({});
    scene->player->SetIntensity(c.intensity);
    Hold(c.from, c.to);
    EXPECT_NEAR(ForceLength(), c.force, 1e-3);
  }
}

TEST_F(TouchInputTest, ForcePointsAgainstTheDrag) {
  Hold({540, 960}, {540 + 0.3f * W, 960 - 0.4f * H});
  Vector2 f = scene->touch->AppliedForce();
  // A swipe of length 0.5 (below the cap) in the direction (-0.6, 0.8).
  EXPECT_NEAR(f.x, -0.6f * 0.5f * 400, 1e-2);
  EXPECT_NEAR(f.y, 0.8f * 0.5f * 400, 1e-2);
}

TEST_F(TouchInputTest, FastCameraBoostsTheForce) {
  struct Case {
    float base;
    float score;
    float boost;
  };
  // Base 1 at top speed 3 gives 1.5; base 2 never exceeds twice its base.
  for (const Case& c : {Case{1, 1500, 1.5f}, Case{1, 750, 1}, Case{2, 1500, 1}}) {
    GameTestSceneOptions options;
    options.baseMoveSpeed = c.base;
    Make(options);
    Access::SetScore(c.score);
    Access::SetGameState(GameState::Playing);
    scene->Frame(0.02);
    scene->player->SetIntensity(1);
    Hold({540, H}, {540, 0});
    EXPECT_NEAR(ForceLength(), 240 * c.boost, 1e-2) << "base " << c.base << " score " << c.score;
  }
}

TEST_F(TouchInputTest, LaunchThrowsWithTheForceAndCostsIntensity) {
  struct Case {
    float intensity;
    float after;
    float speed;   ///< after one physics step, mass 1: F * 0.02
    float volume;  ///< of the throw sound (1 is the player's cap)
  };
  const Case cases[] = {
      {1, 0.19f, 4.8f, 0.45f},
      {1.5f, 0.69f, 4.8f, 0.675f},
      {0.5f, 0.095f, 2.4f, 0.1125f},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intensity);
    Make({});
    PlayedSounds sounds;
    scene->player->SetIntensity(c.intensity);
    Hold({540, H}, {540, 0});
    EXPECT_FALSE(scene->body->bodyType() == RigidbodyType2D::Dynamic);  // holding costs nothing
    Up();
    EXPECT_EQ(GameManager::GameState(), GameState::Playing);
    EXPECT_EQ(scene->body->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_FALSE(GuideShown());
    ASSERT_EQ(sounds.Count(scene->throwClip), 1);
    EXPECT_NEAR(sounds.plays()[0].volume, c.volume, 1e-5);
    scene->Frame(0.02);  // the force acts over this step; recovery adds 0.01 per step
    EXPECT_NEAR(scene->body->velocity().y, c.speed, 1e-3);
    EXPECT_NEAR(scene->player->Intensity(), c.after + 0.01f, 1e-4);
  }
}

TEST_F(TouchInputTest, ReleaseWithoutAHeldFrameReusesTheLastSwipe) {
  Hold({540, H}, {540, 0});
  Up();
  scene->Frame(0.02);  // the throw's force acts here
  scene->player->SetIntensity(1);
  scene->body->SetVelocity({0, 0});
  // Began in one frame, Ended in the next: no held frame in between.
  Down({100, 100});
  Up();
  scene->Frame(0.02);
  EXPECT_NEAR(scene->body->velocity().y, 4.8f, 1e-3);

  scene->touch->Reset();
  scene->body->SetVelocity({0, 0});
  Down({100, 100});
  float before = scene->player->Intensity();
  Up();
  scene->Frame(0.02);
  EXPECT_NEAR(scene->body->velocity().y, 0, 1e-5);
  EXPECT_NEAR(scene->player->Intensity(), before + 0.02f, 1e-4);  // two steps of recovery, no cost
}

TEST_F(TouchInputTest, TouchesAreIgnoredWhileDead) {
  GameManager::Die();
  Hold({540, H}, {540, 0});
  EXPECT_FALSE(GuideShown());
  Up();
  EXPECT_EQ(GameManager::GameState(), GameState::Dead);
  EXPECT_EQ(scene->body->bodyType(), RigidbodyType2D::Kinematic);
}

TEST_F(TouchInputTest, OnlyTheFirstFingerCounts) {
  Hold({540, H}, {540, 0.5f * H});
  float held = ForceLength();
  Down({10, 10}, 1);
  Move({1000, 1900}, 1);
  EXPECT_NEAR(ForceLength(), held, 1e-4);
  EXPECT_TRUE(GuideShown());
}

TEST_F(TouchInputTest, ARestingSecondFingerIsNotHandedTheFirstOnesSwipe) {
  Down({540, 960}, 0);
  Down({100, 100}, 1);
  Up(0);  // inside the dead zone: no throw
  // Finger 1 is now first in the list; it began while finger 0 was followed, so it is ignored.
  Move({120, 80}, 1);
  EXPECT_FALSE(GuideShown());
  Up(1);
  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  EXPECT_EQ(scene->body->bodyType(), RigidbodyType2D::Kinematic);

  // The next finger that goes down is followed from its own start.
  Down({540, H}, 2);
  Move({540, 0}, 2);
  EXPECT_TRUE(GuideShown());
  Up(2);
  EXPECT_EQ(GameManager::GameState(), GameState::Playing);
}

TEST_F(TouchInputTest, GuideStartsAtTheLightWithTheScaledForce) {
  scene->player->SetIntensity(0.5f);
  Hold({540, H}, {540, 0});
  // screenForce = AppliedForce / 400 = (0, 0.3); the light rests at (0, -3).
  Vector3 first = scene->guide->Points()[0]->transform().position();
  EXPECT_NEAR(first.x, 0, 1e-5);
  EXPECT_NEAR(first.y, -3 + 0.3f, 1e-5);
}

TEST_F(TouchInputTest, MenusFollowTheDragBeforeTheFirstThrow) {
  Hold({540, H}, {540, 0});
  EXPECT_EQ(scene->hud->FadeState(), FadeState::FadingIn);
  EXPECT_EQ(scene->mainMenu->FadeState(), FadeState::FadingOut);
  Move({540, H - 10});
  EXPECT_FALSE(GuideShown());
  EXPECT_EQ(scene->hud->FadeState(), FadeState::FadingOut);
  EXPECT_EQ(scene->mainMenu->FadeState(), FadeState::FadingIn);
}

TEST_F(TouchInputTest, MenusStayAfterAResurrection) {
  GameManager::Die();
  scene->rewarded->OnAdFinished.Raise(AdResult::Finished);
  ASSERT_TRUE(GameManager::UsedResurrect());
  FadeState hud = scene->hud->FadeState(), menu = scene->mainMenu->FadeState();
  Hold({540, H}, {540, 0});
  EXPECT_TRUE(GuideShown());
  Move({540, H - 10});
  EXPECT_EQ(scene->hud->FadeState(), hud);
  EXPECT_EQ(scene->mainMenu->FadeState(), menu);
}

TEST_F(TouchInputTest, CanceledTouchChangesNothing) {
  Hold({540, H}, {540, 0});
  Input::FeedCancel(0);
  scene->Frame(0.02);
  EXPECT_TRUE(GuideShown());
  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
}

}  // namespace
