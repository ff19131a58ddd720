/*
 * Assigns scores and checks what the assignment itself sets off: stage rises, a new best with its
 * announcement, and the request to load the rewarded ad. No frame has to pass in between, since
 * the effects are there as soon as Access::SetScore returns. The best score and the announcement
 * flag carry over between assignments, so the order of the calls in a test is part of what it
 * checks. Saved best scores are written before the scene's first frame, which loads them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/GameManager.h"
#include "online/VideoAds.h"
#include "platform/Preferences.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"

namespace {

using Access = GameManagerTestAccess;

// Subscribes after the first frame, so stages and announcements hold just what the test's own
// assignments raise. The handlers write into the fixture, and a fresh fixture is built for each
// test.
class ScoreSetter : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<GameTestScene>();
    scene->Frame();
    GameManager::OnScoreStageChanged->Subscribe([this](int s) { stages.push_back(s); });
    GameManager::OnNewHighScoreRecorded->Subscribe([this] { ++announcements; });
  }
  std::unique_ptr<GameTestScene> scene;
  std::vector<int> stages;
  int announcements = 0;
};

TEST_F(ScoreSetter, NegativeValuesStoreZero) {
  Access::SetScore(10);
  Access::SetScore(-3);
  EXPECT_EQ(GameManager::Score(), 0.0f);
}

// A stage rises when the score is strictly above 200 times the current stage. At stage 1 a score
// of 200 is not enough and 200.01 is; the next limit is then 400. With stage 3 reached, 5000 gives
// stage 4, and it takes another changed value, 5000.5, to reach 5.
TEST_F(ScoreSetter, StageRisesOnlyAboveTwoHundredTimesTheStage) {
  struct Case {
    float score;
    int stage;
  };
  // Each assignment in turn; at most one stage per assignment, never down.
  const Case steps[] = {{200, 1}, {200.01f, 2}, {400, 2}, {400.5f, 3}, {100, 3}, {5000, 4}, {5000.5f, 5}};
  for (const Case& c : steps) {
    Access::SetScore(c.score);
    EXPECT_EQ(GameManager::ScoreStage(), c.stage) << "score " << c.score;
  }
  EXPECT_EQ(stages, (std::vector<int>{2, 3, 4, 5}));
}

// 1000 is above the limits of stages 1 to 4, yet the limit is tested once per assignment. Code
// that grants a large bonus in one go therefore gains a single stage.
TEST_F(ScoreSetter, JumpFromZeroToAThousandGainsOneStage) {
  Access::SetScore(1000);
  EXPECT_EQ(GameManager::ScoreStage(), 2);
}

TEST_F(ScoreSetter, StageUpPlaysItsSoundAndStageOneIsSilent) {
  PlayedSounds sounds;
  Access::SetScore(250);
  EXPECT_EQ(sounds.Count(scene->stageUpClip), 1);
  // Going back to stage 1 is a reset and not an achievement: the value changes, but neither the
  // sound nor the event follows.
  Access::SetScoreStage(1);
  EXPECT_EQ(GameManager::ScoreStage(), 1);
  EXPECT_EQ(sounds.Count(scene->stageUpClip), 1);
  EXPECT_EQ(stages, (std::vector<int>{2}));
}

TEST_F(ScoreSetter, UnchangedValueChecksNothing) {
  Access::SetScore(250);
  ASSERT_EQ(GameManager::ScoreStage(), 2);
  // Put the stage back behind the score's back: a repeated value must not re-check it.
  Access::SetScoreStage(1);
  Access::SetScore(250);
  EXPECT_EQ(GameManager::ScoreStage(), 1);
  // Any changed value runs the check again: 250.5 is above 200 * 1, so the stage returns to 2.
  Access::SetScore(250.5f);
  EXPECT_EQ(GameManager::ScoreStage(), 2);
}

// With no saved best, the best follows the score from the first point, but the announcement waits
// until 50, with 50 itself included. It then comes once per run, while the best keeps rising
// silently to 80.
TEST_F(ScoreSetter, FirstStartAnnouncesOnceFromFiftyPoints) {
  Access::SetScore(30);
  EXPECT_EQ(GameManager::HighScore(), 30.0f);
  EXPECT_EQ(announcements, 0);
  Access::SetScore(49.9f);
  EXPECT_EQ(announcements, 0);
  Access::SetScore(50);
  EXPECT_EQ(announcements, 1);
  EXPECT_TRUE(GameManager::IsNewHighScore());
  Access::SetScore(80);
  EXPECT_EQ(announcements, 1);
  EXPECT_EQ(GameManager::HighScore(), 80.0f);
}

// Restart clears the announced flag but keeps the best of 60. Reaching 60 again only equals it, so
// the second announcement comes at 61.
TEST_F(ScoreSetter, ASecondRunAfterRestartAnnouncesAgain) {
  Access::SetScore(60);
  GameManager::Die();
  GameManager::Restart();
  EXPECT_FALSE(GameManager::IsNewHighScore());
  Access::SetScore(60);
  EXPECT_EQ(announcements, 1);
  Access::SetScore(61);
  EXPECT_EQ(announcements, 2);
}

// The first run lifts the best from 40 to 45 without an announcement, and the second run has to
// beat that 45 as well as reach 50.
TEST(ScoreAnnouncement, StoredHighScoreBelowFiftyWaitsForFifty) {
  GameTestScene scene;
  Preferences::SetInt("HighScore", 40);
  scene.Frame();
  int announcements = 0;
  GameManager::OnNewHighScoreRecorded->Subscribe([&] { ++announcements; });
  Access::SetScore(45);
  EXPECT_EQ(GameManager::HighScore(), 45.0f);
  EXPECT_EQ(announcements, 0);
  GameManager::Die();
  GameManager::Restart();
  Access::SetScore(50.5f);
  EXPECT_EQ(announcements, 1);
}

// Above 50 points the saved best is the limit, and it must be passed: 120 equals it and stays
// silent, 120.25 announces.
TEST(ScoreAnnouncement, StoredHighScoreIsPassedBeforeAnnouncing) {
  GameTestScene scene;
  Preferences::SetInt("HighScore", 120);
  scene.Frame();
  int announcements = 0;
  GameManager::OnNewHighScoreRecorded->Subscribe([&] { ++announcements; });
  Access::SetScore(120);
  EXPECT_EQ(announcements, 0);
  Access::SetScore(120.25f);
  EXPECT_EQ(announcements, 1);
}

// The rewarded placement is readied while the run is at or below the best score and has
// reached half of it (or 600), unless the run was resumed or the ad is already ready.
TEST(RewardedReadiness, FollowsTheScoreRule) {
  struct Case {
    const char* what;
    int storedHighScore;
    float score;
    bool usedResurrect;
    AdState before;
    // Whether the single assignment of score asks the rewarded placement to load.
    bool readied;
  };
  const Case cases[] = {
      {"below half of the best", 100, 49, false, AdState::None, false},
      {"exactly half of the best", 100, 50, false, AdState::None, true},
      {"at the best", 100, 100, false, AdState::None, true},
      {"above the best raises the best instead", 100, 101, false, AdState::None, false},
      {"600 points below half", 2000, 600, false, AdState::None, true},
      {"just under 600 and under half", 2000, 599, false, AdState::None, false},
      {"already ready", 100, 60, false, AdState::Ready, false},
      {"after a resurrection", 100, 60, true, AdState::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTestScene scene;
    Preferences::SetInt("HighScore", c.storedHighScore);
    scene.Frame();
    if (c.usedResurrect) {
      // A score of 1 is far below half of 100, so it asks for no ad by itself. The run is then
      // resumed the way the game does it, by a finished rewarded ad after a death.
      Access::SetScore(1);
      GameManager::Die();
      scene.rewarded->OnAdFinished.Raise(AdResult::Finished);
      ASSERT_TRUE(GameManager::UsedResurrect());
    }
    scene.rewarded->SetStateForTesting(c.before);
    // The placement is put into its state and its calls are counted after the set-up, so the
    // difference belongs to the one assignment below.
    int calls = scene.rewarded->MakeReadyCallsForTesting();
    Access::SetScore(c.score);
    EXPECT_EQ(scene.rewarded->MakeReadyCallsForTesting() - calls, c.readied ? 1 : 0);
  }
}

}  // namespace
