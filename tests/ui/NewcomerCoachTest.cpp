/*
 * Plays scripted runs against a NewcomerCoach and reads the two labels it shows or hides: one asks
 * for another flick during play, the other says on the end card why a very short run ended. A test
 * changes the game state through GameManager, sets the light's velocity by hand, then steps frames
 * so that the coach can react. The NewcomerCoached preference carries over between runs, and once
 * it is 1 the advice stays away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameManager.h"
#include "game/PreferenceKeys.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "platform/ui/Text.h"
#include "support/GameTestScene.h"
#include "ui/NewcomerCoach.h"

namespace {

/// A new player's scene where nothing moves unless a test moves it: no gravity on the light and
/// no camera climb, so runs last as long as the test says and end by Die().
class NewcomerCoaching : public ::testing::Test {
 protected:
  void SetUp() override {
    GameTestSceneOptions options;
    options.gravityScale = 0;
    options.baseMoveSpeed = 0;
    scene = std::make_unique<GameTestScene>(options);
    flick = &Ui::CreateElement("Coach Line").AddComponent<Text>();
    run = &Ui::CreateElement("Run Coach").AddComponent<Text>();
    auto& coach = Ui::CreateElement("Coach").AddComponent<NewcomerCoach>();
    coach._FlickLine = flick;
    coach._RunLine = run;
    // Both labels are wired before this first frame, so the coach has them from its first update.
    scene->Frame();
  }

  bool Shown(const Text* t) const { return t->gameObject().activeSelf(); }
  void Fall() { scene->body->SetVelocity({0, -2}); }
  void Rise() { scene->body->SetVelocity({0, 2}); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene->Frame();
  }
  void Tap() {
    // Press and release fall in separate frames, so the touch is down for one whole frame and can
    // be noticed.
    Input::FeedDown(0, {540, 1200});
    scene->Frame();
    Input::FeedUp(0);
    scene->Frame();
  }

  std::unique_ptr<GameTestScene> scene;
  Text* flick = nullptr;
  Text* run = nullptr;
};

TEST_F(NewcomerCoaching, TheLightStartingToFallAsksForAnotherFlickUntilATouchOrAMoment) {
  EXPECT_FALSE(Shown(flick)) << "nothing before a run";
  GameManager::StartPlaying();
  Rise();
  // The rise comes first because the advice answers the change from rising to falling.
  Frames(2);
  EXPECT_FALSE(Shown(flick)) << "rising needs no advice";
  Fall();
  Frames(1);
  ASSERT_TRUE(Shown(flick));
  EXPECT_EQ(flick->text(), NewcomerCoach::FlickAgainText);
  Tap();
  EXPECT_FALSE(Shown(flick)) << "a touch dismisses it";
  // The light is still falling here, so falling on its own must not bring the line back.
  Frames(30);
  EXPECT_FALSE(Shown(flick)) << "shown once per fall";

  Rise();
  Frames(2);
  Fall();
  Frames(1);
  EXPECT_TRUE(Shown(flick)) << "the next fall asks again";
  // The extra 0.2 s is six steps of 1/30 s, enough to carry the timer past its end.
  scene->Run(NewcomerCoach::FlickLineSeconds + 0.2, 1.0 / 30);
  EXPECT_FALSE(Shown(flick)) << "and the line goes by itself after a moment";
}

TEST_F(NewcomerCoaching, AVeryShortRunSaysOnTheCardWhyItEnded) {
  struct Case {
    const char* name;
    float lightAboveCamera;  // world units, at the death
    const char* line;
  } cases[] = {
      {"fell below the view", -6, NewcomerCoach::FellBelowText},
      {"flew above the view", 6, NewcomerCoach::FlewAboveText},
  };
  for (const Case& c : cases) {
    GameManager::StartPlaying();
    Fall();
    Frames(20);
    const Vector3 camera = scene->cameraObject->transform().position();
    // The height is relative to the camera, so the case holds wherever the view stands: with the
    // camera at 3, the light dies at -3 or 9.
    scene->light->transform().SetPosition({0, camera.y + c.lightAboveCamera, 0});
    GameManager::Die();
    Frames(1);
    EXPECT_FALSE(Shown(flick)) << c.name << ": the run is over";
    ASSERT_TRUE(Shown(run)) << c.name;
    EXPECT_EQ(run->text(), c.line) << c.name;
    GameManager::Restart();
    Frames(1);
    EXPECT_FALSE(Shown(run)) << c.name << ": the card's line goes with the card";
  }
}

TEST_F(NewcomerCoaching, ALongerRunEndsWithoutALine) {
  GameManager::StartPlaying();
  scene->Run(NewcomerCoach::ShortRunSeconds + 1, 1.0 / 30);
  GameManager::Die();
  Frames(1);
  EXPECT_FALSE(Shown(run));
  EXPECT_FALSE(NewcomerCoach::Coached()) << "not yet long enough to stop the coaching";
}

TEST_F(NewcomerCoaching, TwentySecondsOfPlayEndTheCoachingForGood) {
  GameManager::StartPlaying();
  scene->Run(NewcomerCoach::CoachedSeconds + 0.5, 1.0 / 30);
  // The flag is read before Die, so it must be stored during play and not when the run ends.
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NewcomerCoached, 0), 1);
  GameManager::Die();
  GameManager::Restart();
  Frames(1);

  GameManager::StartPlaying();
  Rise();
  Frames(2);
  Fall();
  Frames(2);
  EXPECT_FALSE(Shown(flick)) << "no more falling advice";
  GameManager::Die();
  Frames(1);
  EXPECT_FALSE(Shown(run)) << "nor why a short run ended";
}

TEST_F(NewcomerCoaching, APlayerCoachedBeforeSeesNoLine) {
  // The fixture's coach has already run its first frame without the flag, so a second coach is
  // made after setting it.
  Preferences::SetInt(PreferenceKeys::NewcomerCoached, 1);
  auto& coach = Ui::CreateElement("Later Coach").AddComponent<NewcomerCoach>();
  Text* later = &Ui::CreateElement("Later Line").AddComponent<Text>();
  coach._FlickLine = later;
  scene->Frame();
  GameManager::StartPlaying();
  Rise();
  Frames(2);
  Fall();
  Frames(2);
  EXPECT_FALSE(Shown(later));
}

}  // namespace
