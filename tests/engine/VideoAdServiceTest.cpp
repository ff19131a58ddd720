/*
 * Drives the ad service through an engine stepped in simulated time and checks when a placement is
 * ready, what a playing ad does to game time, and which result its callback gets. The fixture
 * resets the settings, starts the service and sets a two-second fill delay before each test, since
 * the service is reached through static calls rather than owned by the test. Results collect in a
 * vector and mostly arrive on a later step than the call that causes them. The closing tests find
 * the house ad's objects in the scene by name and click them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Settings.h"
#include "platform/VideoAdService.h"

namespace {
class VideoAdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::ResetToDefaults();
    VideoAdService::Initialize("1000001", false);
    VideoAdService::SetFillDelay(2);
    VideoAdService::SetMode(VideoAdService::Mode::Fill);
  }
  // Subtracting 1e-9 keeps rounding in the summed t from adding a step: Run(0.2) takes two steps
  // of 0.1. Other lengths round up, so Run(1.25) takes thirteen.
  void Run(double seconds, double dt = 0.1) {
    for (double t = 0; t < seconds - 1e-9; t += dt) engine.Step(dt);
  }
  // Built before SetUp runs, so an engine already exists when the service is initialized.
  Engine engine;
  std::vector<AdResult> results;
  // The callback captures the fixture itself and must not run after the test object is gone.
  std::function<void(AdResult)> Record() {
    return [this](AdResult r) { results.push_back(r); };
  }
};

TEST_F(VideoAdServiceTest, PlacementsFillAfterTheDelay) {
  EXPECT_FALSE(VideoAdService::IsReady("video"));
  Run(1.9);
  EXPECT_FALSE(VideoAdService::IsReady("rewardedVideo"));
  // Brings the total to 2.1 seconds, just past the delay of 2.
  Run(0.2);
  EXPECT_TRUE(VideoAdService::IsReady("video"));
  EXPECT_TRUE(VideoAdService::IsReady("rewardedVideo"));
}

TEST_F(VideoAdServiceTest, ShowWithNothingReadyFailsAtOnce) {
  // No step has run, so nothing has filled; the failure arrives inside Show itself.
  VideoAdService::Show("video", Record());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], AdResult::Failed);
  EXPECT_FALSE(VideoAdService::isShowing());
}

TEST_F(VideoAdServiceTest, RewardedAdPausesTheGameAndFinishes) {
  Run(2.1);
  // Starts from a known scale, so that both the pause to 0 and the return to 1 can be checked.
  Time::SetTimeScale(1);
  VideoAdService::Show("rewardedVideo", Record());
  EXPECT_TRUE(VideoAdService::isShowing());
  EXPECT_EQ(Time::timeScale(), 0);
  double gameTime = Time::time();
  // Stops half a second before the end. The ad still progresses while game time is frozen, so its
  // length cannot be measured in game time.
  Run(VideoAdService::RewardedLength - 0.5);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(VideoAdService::canSkip()) << "a rewarded ad cannot be skipped";
  EXPECT_EQ(Time::time(), gameTime) << "the game stands still while the ad plays";
  Run(1.0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], AdResult::Finished);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(VideoAdService::IsReady("video")) << "the next ad has to load again";
}

TEST_F(VideoAdServiceTest, SkippableAdCanBeSkippedOnlyAfterAFewSeconds) {
  Run(2.1);
  VideoAdService::Show("video", Record());
  VideoAdService::Skip();
  Run(1.0);
  EXPECT_TRUE(results.empty()) << "too early to skip";
  // Together with the second already run this makes SkipAfter + 0.1, just past the limit.
  Run(VideoAdService::SkipAfter - 1.0 + 0.1);
  ASSERT_TRUE(VideoAdService::canSkip());
  VideoAdService::Skip();
  engine.Step(0.016);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], AdResult::Skipped);
}

TEST_F(VideoAdServiceTest, ModesForceEachOutcome) {
  VideoAdService::SetMode(VideoAdService::Mode::NoFill);
  Run(5);
  EXPECT_FALSE(VideoAdService::IsReady("video"));

  VideoAdService::SetMode(VideoAdService::Mode::Fail);
  EXPECT_TRUE(VideoAdService::IsReady("video"));
  VideoAdService::Show("video", Record());
  EXPECT_TRUE(results.empty()) << "a failed playback is reported on a later frame";
  engine.Step(0.016);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], AdResult::Failed);
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(VideoAdServiceTest, ObserverSeesEveryOutcomeWithItsPlacement) {
  std::vector<std::pair<std::string, AdResult>> seen;
  VideoAdService::SetObserver([&](const std::string& p, AdResult r) { seen.emplace_back(p, r); });
  // Shown before anything has filled, so the observer must also hear of failures reported at once.
  VideoAdService::Show("rewardedVideo", Record());
  Run(2.1);
  VideoAdService::Show("video", Record());
  Run(VideoAdService::SkippableLength + 0.2);
  // The observer refers to the local vector, so it is removed before that vector goes away.
  VideoAdService::SetObserver(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("rewardedVideo"), AdResult::Failed));
  EXPECT_EQ(seen[1], std::make_pair(std::string("video"), AdResult::Finished));
}
}  // namespace

namespace {
TEST_F(VideoAdServiceTest, HouseAdSkipButtonWorksOnlyOnceSkippingIsAllowed) {
  Run(2.1);
  VideoAdService::Show("video", Record());
  GameObject* skip = engine.scene().Find("Skip");
  ASSERT_NE(skip, nullptr);
  ASSERT_TRUE(skip->activeInHierarchy());
  EXPECT_FALSE(Ui::Click(*skip)) << "the skip button waits for the first seconds of the ad";
  Run(VideoAdService::SkipAfter + 0.1);
  EXPECT_TRUE(Ui::Click(*skip));
  engine.Step(0.016);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], AdResult::Skipped);
  EXPECT_FALSE(engine.scene().Find("HouseAd")->activeSelf()) << "the overlay hides after the ad";
}

TEST_F(VideoAdServiceTest, RewardedHouseAdHasNoSkipButton) {
  Run(2.1);
  VideoAdService::Show("rewardedVideo", Record());
  GameObject* skip = engine.scene().Find("Skip");
  ASSERT_NE(skip, nullptr);
  EXPECT_FALSE(skip->activeInHierarchy());
}
TEST_F(VideoAdServiceTest, TheHouseAdHidesTheGameBehindItCompletely) {
  Run(2.1);
  VideoAdService::Show("video", Record());
  GameObject* backdrop = engine.scene().Find("Backdrop");
  ASSERT_NE(backdrop, nullptr);
  ASSERT_TRUE(backdrop->activeInHierarchy());
  EXPECT_FLOAT_EQ(backdrop->GetComponent<Image>()->color().a, 1) << "no menu showing through";
}
}  // namespace
