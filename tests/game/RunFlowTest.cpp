/*
 * Follows a run from start to death and on to either a restart or a resurrection, and checks which
 * ads the death may bring. Tests drive GameManager's public calls, raise ad results on the
 * placements by hand, and then read the scene, the saved values and the menus. What survives is
 * the heart of it: a restart clears the run and keeps the player's progress, while a resurrection
 * keeps the run and moves the light to where play can go on. The ad tests also depend on elapsed
 * scene time, so the order of Run and the ad events matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/GameManager.h"
#include "level/ObstacleManager.h"
#include "online/VideoAds.h"
#include "platform/AppServices.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {

using Access = GameManagerTestAccess;
// The offer is recognised by its exact wording, so a change to the text in the game has to be made
// here too.
constexpr const char* Offer = "You have been given a second chance";

// Holds the scene through a pointer so that tests with several cases can replace it with a fresh
// one for each.
class RunFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<GameTestScene>();
    scene->Frame();
  }
  std::unique_ptr<GameTestScene> scene;
};

// The second call finds the run already going and must not raise the event again, because
// subscribers would begin their work twice.
TEST_F(RunFlow, StartPlayingStartsOnce) {
  int changes = 0;
  GameManager::OnGameStateChanged->Subscribe([&](GameState) { ++changes; });
  GameManager::StartPlaying();
  GameManager::StartPlaying();
  EXPECT_EQ(GameManager::GameState(), GameState::Playing);
  EXPECT_EQ(changes, 1);
}

// A second Die in the same run, for example from two collisions, must change nothing: one game
// counted, one death sound.
TEST_F(RunFlow, DieEndsTheRunOnce) {
  PlayedSounds sounds;
  GameManager::StartPlaying();
  Access::SetScore(123.9f);
  // The guide and the prompt are made visible first, so that finding them hidden at the end proves
  // Die did it.
  scene->guide->Start({0, 0}, {0, 0.5f});
  InterfaceManager::SetNewHighScorePromptShown(true);
  GameManager::Die();
  GameManager::Die();
  EXPECT_EQ(GameManager::GameState(), GameState::Dead);
  EXPECT_EQ(GameManager::GamesPlayed(), 1);
  EXPECT_EQ(Preferences::GetInt("GamesPlayed", 0), 1);
  // The best is saved as a whole number with the fraction cut off: 123.9 becomes 123 and is not
  // rounded to 124.
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 123);
  EXPECT_EQ(sounds.Count(scene->deathClip), 1);
  EXPECT_FALSE(scene->guide->GraphOrigin()->activeSelf());
  EXPECT_FALSE(InterfaceManager::NewHighScorePromptShown());
}

TEST_F(RunFlow, SetHighScoreStoresAndPersists) {
  GameManager::SetHighScore(777);
  EXPECT_EQ(GameManager::HighScore(), 777.0f);
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 777);
}

// Converting a float beyond the int range to int is undefined in C++, so such scores must be
// limited before they are saved. 2147483520 is the largest float below that limit and has to come
// through unchanged.
TEST_F(RunFlow, HighScoresAtTheTopOfTheIntRangeAreStoredAtItsTop) {
  struct Case {
    float runScore;
    int stored;
  };
  // 2147483647 as a float is 2147483648, one past the largest int.
  for (const Case& c : {Case{2147483647.0f, 2147483647}, Case{3e9f, 2147483647}, Case{2147483520.0f, 2147483520}}) {
    SCOPED_TRACE(c.runScore);
    scene = std::make_unique<GameTestScene>();
    scene->Frame();
    GameManager::StartPlaying();
    Access::SetScore(c.runScore);
    GameManager::Die();
    EXPECT_EQ(Preferences::GetInt("HighScore", 0), c.stored);
  }
  // The direct setter takes the largest int as well and must save it as it is, with no wrap to a
  // negative number.
  GameManager::SetHighScore(2147483647);
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 2147483647);
}

// A record normally reaches Preferences when the run ends, so quitting in the middle of one has to
// save it. Outside play a score of 500 is not saved, and a run of 80 leaves the better 100 alone.
TEST_F(RunFlow, QuittingDuringARecordRunStoresTheRecordAndNothingElse) {
  struct Case {
    GameState state;
    float score;
    int stored;  ///< before: 100
  };
  const Case cases[] = {{GameState::Playing, 123.9f, 123},
                        {GameState::Playing, 80, 100},
                        {GameState::NotStarted, 500, 100},
                        {GameState::Dead, 500, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    scene = std::make_unique<GameTestScene>();
    Preferences::SetInt("HighScore", 100);
    scene->Frame();
    Access::SetScore(c.score);
    // The state is set directly, so the Dead case does not go through Die, which would save the
    // score itself and hide what quitting does.
    Access::SetGameState(c.state);
    // Read before quitting, since a run that is cut off does not count as a game played.
    const int games = Preferences::GetInt("GamesPlayed", 0);
    scene->engine->RequestQuit();
    EXPECT_EQ(Preferences::GetInt("HighScore", 0), c.stored);
    EXPECT_EQ(Preferences::GetInt("GamesPlayed", 0), games);
    EXPECT_EQ(GameManager::GameState(), c.state) << "the run itself goes on";
  }
}

// The handler stands in for the system browser and returns true to report that the page was
// opened. It writes to a local, so it is removed before the test ends.
TEST_F(RunFlow, RateOpensTheStorePage) {
  std::string opened;
  AppServices::SetOpenURLHandler([&](const std::string& url) {
    opened = url;
    return true;
  });
  GameManager::Rate();
  AppServices::SetOpenURLHandler({});
  EXPECT_EQ(opened, GameManager::RatingURL());
  EXPECT_NE(opened.find("/store/apps/details?id=com.quillforge.FlareWisp"), std::string::npos);
}

// Both placements are counted, so showing the wrong one fails as surely as showing none.
TEST_F(RunFlow, WatchRewardedAdShowsTheRewardedPlacement) {
  GameManager::WatchRewardedAd();
  EXPECT_EQ(scene->rewarded->ShowCallsForTesting(), 1);
  EXPECT_EQ(scene->skippable->ShowCallsForTesting(), 0);
}

// Disturbs everything a run can change, restarts, and then checks two lists: what must be back at
// its start and what must be kept.
TEST_F(RunFlow, RestartPreparesANewRun) {
  GameManager::SetCoins(7);
  GameManager::StartPlaying();
  scene->body->SetBodyType(RigidbodyType2D::Dynamic);
  scene->body->SetVelocity({1, 4});
  scene->light->transform().SetPosition({1, 12, 0});
  scene->cameraObject->transform().SetPosition({0, 9, -10});
  GameManager::SetUpwardScoreMultiplier(2);
  // Two assignments are needed to get to stage 3, because one assignment gains at most one stage:
  // 250 is above 200, then 450 is above 400.
  Access::SetScore(250);
  Access::SetScore(450);
  ASSERT_EQ(GameManager::ScoreStage(), 3);
  GameManager::Die();
  // Lowered after the death, so the full intensity found later can only come from Restart.
  scene->player->SetIntensity(0.2f);
  // The screens of a finished run: HUD and spawn menu up, main menu gone.
  scene->mainMenu->FadeOut();
  scene->hud->FadeIn();
  scene->spawnMenu->FadeIn();

  // Subscribed after the stage rises above, so the count covers Restart alone. The return to stage
  // 1 must be silent.
  int stageEvents = 0;
  GameManager::OnScoreStageChanged->Subscribe([&](int) { ++stageEvents; });
  GameManager::Restart();

  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  EXPECT_EQ(GameManager::ScoreStage(), 1);
  EXPECT_EQ(stageEvents, 0);
  EXPECT_EQ(GameManager::Score(), 0.0f);
  EXPECT_FALSE(GameManager::UsedResurrect());
  EXPECT_FALSE(GameManager::IsNewHighScore());
  EXPECT_EQ(scene->light->transform().position(), Vector3(0, -3, 0));
  EXPECT_EQ(scene->cameraObject->transform().position(), Vector3(0, 0, -10));
  EXPECT_EQ(scene->body->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_EQ(scene->body->velocity(), Vector2(0, 0));
  EXPECT_FLOAT_EQ(scene->player->Intensity(), 1);
  EXPECT_EQ(ObstacleManager::NextY(), ObstacleManager::InitialNextY());
  // No frame runs after Restart, so the fades have begun but not finished. Code that follows a
  // restart should not expect the menus to be in place at once.
  EXPECT_EQ(scene->mainMenu->FadeState(), FadeState::FadingIn);
  EXPECT_EQ(scene->spawnMenu->FadeState(), FadeState::FadingOut);
  EXPECT_EQ(scene->hud->FadeState(), FadeState::FadingOut);
  // Kept: the balance, the best score, the power-ups' own modifiers.
  EXPECT_EQ(GameManager::Coins(), 7);
  EXPECT_EQ(GameManager::HighScore(), 450.0f);
  EXPECT_EQ(GameManager::UpwardScoreMultiplier(), 2.0f);
}

// The run goes on from where the camera is and not from the start: score, stage and camera stay,
// while the light and the next obstacle are placed relative to the camera.
TEST_F(RunFlow, ResurrectionRestsTheLightBelowTheCamera) {
  // An offset that is easy to recognise in the obstacle height checked below.
  ObstacleManager::SetInitialNextY(5.5f);
  GameManager::StartPlaying();
  Access::SetScore(250);
  Access::SetScore(420);
  scene->body->SetBodyType(RigidbodyType2D::Dynamic);
  scene->body->SetVelocity({2, -6});
  scene->light->transform().SetPosition({1.5f, 14, 0.25f});
  scene->cameraObject->transform().SetPosition({0, 20, -10});
  GameManager::Die();
  scene->spawnMenu->FadeIn();
  scene->player->SetIntensity(0.1f);
  PlayedSounds sounds;

  scene->rewarded->OnAdFinished.Raise(AdResult::Finished);

  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  EXPECT_TRUE(GameManager::UsedResurrect());
  EXPECT_EQ(sounds.Count(scene->resurrectClip), 1);
  // The light goes to the middle, 3 units below the camera: 20 - 3 = 17. It keeps its own depth of
  // 0.25, so only x and y are replaced.
  EXPECT_EQ(scene->light->transform().position(), Vector3(0, 17, 0.25f));
  EXPECT_EQ(scene->body->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_EQ(scene->body->velocity(), Vector2(0, 0));
  // The body is stopped, made kinematic and put to sleep, so the light hangs still until the
  // player launches it again.
  EXPECT_TRUE(scene->body->IsSleeping());
  EXPECT_FLOAT_EQ(scene->player->Intensity(), 1);
  // Obstacles continue above the camera at 20 + 5.5 = 25.5, which keeps the resting light clear of
  // new ones.
  EXPECT_FLOAT_EQ(ObstacleManager::NextY(), 25.5f);
  EXPECT_EQ(scene->cameraObject->transform().position(), Vector3(0, 20, -10));
  EXPECT_EQ(GameManager::Score(), 420.0f);
  EXPECT_EQ(GameManager::ScoreStage(), 3);
  EXPECT_EQ(scene->spawnMenu->FadeState(), FadeState::FadingOut);
  // The skippable placement is readied after the rewarded ad.
  EXPECT_EQ(scene->skippable->State(), AdState::Loading);
}

// A skipped rewarded ad resumes the run just as a finished one does; a failed one leaves the
// player dead. Die also works here without StartPlaying, because it acts in any state but Dead.
TEST_F(RunFlow, RewardedResultsDecideTheResurrection) {
  struct Case {
    AdResult result;
    bool resumed;
  };
  for (const Case& c : {Case{AdResult::Failed, false}, Case{AdResult::Skipped, true}, Case{AdResult::Finished, true}}) {
    GameTestScene local;
    local.Frame();
    GameManager::Die();
    local.rewarded->OnAdFinished.Raise(c.result);
    EXPECT_EQ(GameManager::GameState(), c.resumed ? GameState::NotStarted : GameState::Dead);
    EXPECT_EQ(GameManager::UsedResurrect(), c.resumed);
  }
}

// The ad policy at death: outside the ad-free period and above 50 points an ad may be shown;
// the rewarded offer goes first when it is ready and the run deserves it.
struct AdCase {
  const char* what;
  // The ad-free period lies between the 29 and 31 used in the cases, at 30 seconds.
  double secondsAfterLastAd;
  float score;
  // False stands for a placement that is still loading, not for one that failed.
  bool rewardedReady;
  bool skippableReady;
  // Whether the second chance is offered on screen. That is text only; the ad starts later, when
  // the player accepts.
  bool offered;
  bool skippableShown;
};

class AdPolicy : public ::testing::TestWithParam<AdCase> {};

// Death settles at most one of two outcomes: the offer, or the skippable ad at once. The offer
// wins when both placements are ready.
TEST_P(AdPolicy, AtDeath) {
  const AdCase& c = GetParam();
  GameTestScene scene;
  scene.Frame();
  // Gets past the quiet time at the start of the game, so that just the ad ending at 40 s counts.
  // A 29 s wait then dies at about 69 s, inside the quiet time, and a 31 s wait at about 71 s,
  // outside it.
  scene.Run(40);
  // An ad ends now; the ad-free period runs from here.
  scene.skippable->OnAdFinished.Raise(AdResult::Finished);
  scene.Run(c.secondsAfterLastAd);
  Access::SetScore(c.score);
  // Forced after the score is set, because a score change can itself ask the rewarded placement to
  // load and so change its state.
  scene.rewarded->SetStateForTesting(c.rewardedReady ? AdState::Ready : AdState::Loading);
  scene.skippable->SetStateForTesting(c.skippableReady ? AdState::Ready : AdState::Loading);
  GameManager::Die();
  EXPECT_EQ(InterfaceManager::AdMotivationText() == Offer, c.offered);
  EXPECT_EQ(scene.skippable->ShowCallsForTesting(), c.skippableShown ? 1 : 0);
  EXPECT_EQ(scene.rewarded->ShowCallsForTesting(), 0);
}

// The pairs sit on either side of each limit: 50 and 50.5 points, 29 and 31 seconds. Test names
// use the index because the descriptions contain spaces, which are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(RunFlow, AdPolicy,
                         ::testing::Values(AdCase{"at 50 points nothing", 31, 50, true, true, false, false},
                                           AdCase{"at 50.5 points the offer", 31, 50.5f, true, true, true, false},
                                           AdCase{"at 50.5 points without a rewarded ad the skippable", 31, 50.5f,
                                                  false, true, false, true},
                                           AdCase{"29 s after the last ad nothing", 29, 300, true, true, false, false},
                                           AdCase{"31 s after the last ad the offer", 31, 300, true, true, true, false},
                                           AdCase{"31 s after, nothing ready", 31, 300, false, false, false, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The start of the game counts like the end of an ad. With 300 points and a ready ad, time is the
// one thing missing at 29 s, and two seconds later the ad is allowed.
TEST(AdPolicyStart, NoAdInTheFirstThirtySeconds) {
  GameTestScene scene;
  scene.Frame();
  scene.Run(29);
  Access::SetScore(300);
  scene.skippable->SetStateForTesting(AdState::Ready);
  EXPECT_FALSE(GameManager::ShouldShowAd());
  scene.Run(2);
  EXPECT_TRUE(GameManager::ShouldShowAd());
}

// Half of 1000 is 500, and the limit is inclusive: 499 gets no offer, 500 does.
TEST(AdPolicyStart, RunsBelowHalfTheBestGetNoOffer) {
  GameTestScene scene;
  Preferences::SetInt("HighScore", 1000);
  scene.Frame();
  scene.Run(31);
  Access::SetScore(499);
  EXPECT_FALSE(GameManager::ShouldShowRewardedAd());
  Access::SetScore(500);
  EXPECT_TRUE(GameManager::ShouldShowRewardedAd());
}

// A run can be resumed once. At the second death both ads are ready, and the skippable one is
// shown because the resurrection has been used.
TEST(AdPolicyStart, ASecondDeathNeverOffersAgain) {
  GameTestScene scene;
  scene.Frame();
  scene.Run(31);
  Access::SetScore(300);
  scene.rewarded->SetStateForTesting(AdState::Ready);
  GameManager::Die();
  ASSERT_EQ(InterfaceManager::AdMotivationText(), Offer);
  scene.rewarded->OnAdFinished.Raise(AdResult::Finished);
  // Cleared so that an offer made at the second death would show, instead of being mistaken for
  // the first.
  InterfaceManager::SetAdMotivationText("");
  // The rewarded ad that just finished started a new ad-free period. Without this wait the second
  // death would bring no ad at all, and the test would not show which one is chosen.
  scene.Run(31);
  GameManager::StartPlaying();
  scene.rewarded->SetStateForTesting(AdState::Ready);
  scene.skippable->SetStateForTesting(AdState::Ready);
  GameManager::Die();
  EXPECT_EQ(InterfaceManager::AdMotivationText(), "");
  EXPECT_EQ(scene.skippable->ShowCallsForTesting(), 1);
}

}  // namespace
