#pragma once
#include <string>

#include "core/Event.h"
#include "online/AdTypes.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

/// One placement of the video-ad service: loads, shows and reports the outcome.
class VideoAds : public ComponentOf<VideoAds> {
 public:
  static constexpr const char* SkippablePlacementID = "video";
  static constexpr const char* RewardedPlacementID = "rewardedVideo";

  VideoAds() = default;
  VideoAds(const VideoAds&) = default;

  /// Starts the ad service once, with the game identifier.
  static void InitializeService(const std::string& gameId, bool testMode);

  /// Configured.
  VideoAdType AdType = VideoAdType::Skippable;
  /// Raised once at the end of every Show().
  Event<AdResult> OnAdFinished;

  AdState State() const { return _State; }
  bool IsReady() const { return _State == AdState::Ready; }
  std::string PlacementID() const {
    return AdType == VideoAdType::Skippable ? SkippablePlacementID : RewardedPlacementID;
  }
  /// Starts loading; does nothing unless the state is None.
  void MakeReady();
  /// Shows the placement now; the outcome arrives through OnAdFinished.
  void Show();
  /// The service's result callback for this placement.
  void VideoAds_OnAdFinished(AdResult result);

  // Test support: force a state, and count the calls the run flow makes.
  void SetStateForTesting(AdState state) { _State = state; }
  int MakeReadyCallsForTesting() const { return _makeReadyCalls; }
  int ShowCallsForTesting() const { return _showCalls; }

 private:
  /// Polls the service once a second of game time until the placement is ready.
  Routine Ready();
  // A copy has loaded no ad (the service answered the original) and made no calls.
  NotCopied<AdState> _State;
  NotCopied<int> _makeReadyCalls;
  NotCopied<int> _showCalls;
};
