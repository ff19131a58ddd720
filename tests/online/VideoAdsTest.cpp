/*
 * Runs two ad components, one skippable and one rewarded, against the ad service with a set fill
 * delay, and checks when they poll, become ready, show and report. Time passes only through Run,
 * which steps the engine by 0.05 s. Each result is recorded with the component's state at the
 * moment it was raised, so the tests can tell what subscribers see from what holds afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "online/VideoAds.h"
#include "platform/GameObject.h"
#include "platform/Settings.h"

namespace {
class VideoAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::ResetToDefaults();
    VideoAds::InitializeService("1000001", false);
    // 1.5 s falls between the polls at 1 s and 2 s, so no test hangs on whether a fill or a poll
    // comes first within one step.
    VideoAdService::SetFillDelay(1.5);
    VideoAdService::SetMode(VideoAdService::Mode::Fill);
    rewarded.AdType = VideoAdType::Rewarded;
    for (VideoAds* ads : {&skippable, &rewarded})
      ads->OnAdFinished.Subscribe([this, ads](AdResult r) { seen.push_back({ads, r, ads->State()}); });
    VideoAdService::SetObserver([this](const std::string& p, AdResult) { placements.push_back(p); });
  }
  // The observer holds a pointer to this fixture and the service outlives it, so leaving it set
  // would let a later ad write into a destroyed object.
  void TearDown() override { VideoAdService::SetObserver(nullptr); }
  void Run(double seconds) {
    // The added half rounds to the nearest step: 2.1 s gives 42 steps even if the product comes
    // out just below 42.
    for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) engine.Step(0.05);
  }
  struct Seen {
    VideoAds* ads;
    AdResult result;
    AdState stateWhenRaised;
  };
  // Declared first, because the references below are initialised from it.
  Engine engine;
  GameObject& object = engine.scene().CreateObject("Ads");
  VideoAds& skippable = object.AddComponent<VideoAds>();
  VideoAds& rewarded = object.AddComponent<VideoAds>();
  std::vector<Seen> seen;
  std::vector<std::string> placements;
};

TEST_F(VideoAdsTest, ShowWhileUnavailableFailsInsideShowAndRearms) {
  skippable.Show();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].result, AdResult::Failed);
  EXPECT_EQ(seen[0].stateWhenRaised, AdState::Loading) << "a failure starts polling again before subscribers hear it";
  Run(2.1);  // polls at 0, 1 and 2 s; filled at 1.5 s
  EXPECT_EQ(skippable.State(), AdState::Ready);
}

TEST_F(VideoAdsTest, MakeReadyPollsOnceASecondUntilFilled) {
  std::size_t before = engine.routines().runningCount();
  skippable.MakeReady();
  skippable.MakeReady();
  EXPECT_EQ(engine.routines().runningCount(), before + 1) << "a second MakeReady starts no second poll";
  EXPECT_EQ(skippable.State(), AdState::Loading);
  Run(1.0);
  EXPECT_EQ(skippable.State(), AdState::Loading);
  Run(1.0);  // the poll at 2 s finds the placement filled at 1.5 s
  EXPECT_EQ(skippable.State(), AdState::Ready);
  EXPECT_TRUE(skippable.IsReady());
  EXPECT_EQ(engine.routines().runningCount(), before);
}

TEST_F(VideoAdsTest, FirstPollRunsInsideMakeReady) {
  // The placement is already filled here, so Ready has to come from MakeReady itself, with no step
  // in between.
  Run(1.6);
  skippable.MakeReady();
  EXPECT_EQ(skippable.State(), AdState::Ready);
}

TEST_F(VideoAdsTest, FinishedAdLeavesThePlacementUnreadyUntilMadeReadyAgain) {
  Run(1.6);
  rewarded.MakeReady();
  rewarded.Show();
  EXPECT_EQ(rewarded.State(), AdState::Showing);
  Run(VideoAdService::RewardedLength + 0.2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].ads, &rewarded);
  EXPECT_EQ(seen[0].result, AdResult::Finished);
  EXPECT_EQ(seen[0].stateWhenRaised, AdState::None);
  // Long enough for another fill, yet nothing polls after a finished ad, so the component stays
  // unready until someone asks again.
  Run(5);
  EXPECT_FALSE(rewarded.IsReady());
}

TEST_F(VideoAdsTest, EachTypeUsesItsOwnPlacement) {
  Run(1.6);
  // Shown without MakeReady: a filled placement is enough, whatever the component's own state.
  rewarded.Show();
  Run(VideoAdService::RewardedLength + 0.2);
  Run(1.6);
  skippable.Show();
  Run(VideoAdService::SkippableLength + 0.2);
  EXPECT_EQ(placements, (std::vector<std::string>{"rewardedVideo", "video"}));
  EXPECT_EQ(rewarded.PlacementID(), "rewardedVideo");
  EXPECT_EQ(skippable.PlacementID(), "video");
}

TEST_F(VideoAdsTest, APollAlreadyRunningIsNotStoppedByShow) {
  rewarded.MakeReady();  // polling, nothing filled yet
  rewarded.Show();       // fails at once: nothing to play
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].result, AdResult::Failed);
  Run(2.1);
  EXPECT_EQ(rewarded.State(), AdState::Ready) << "the poll sets Ready whatever the state was meanwhile";
}
}  // namespace
