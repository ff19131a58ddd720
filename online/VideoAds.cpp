#include "online/VideoAds.h"

#include "platform/FrameScheduler.h"

void VideoAds::InitializeService(const std::string& gameId, bool testMode) {
  VideoAdService::Initialize(gameId, testMode);
}

void VideoAds::MakeReady() {
  ++_makeReadyCalls;
  if (_State != AdState::None) return;
  _State = AdState::Loading;
  StartRoutine(Ready());
}

Routine VideoAds::Ready() {
  // No time-out: a placement that never fills keeps being asked for.
  while (true) {
    if (VideoAdService::IsReady(PlacementID())) {
      _State = AdState::Ready;
      co_return;
    }
    co_await WaitSeconds{1};
  }
}

void VideoAds::Show() {
  ++_showCalls;
  _State = AdState::Showing;
  if (!VideoAdService::IsReady(PlacementID())) {
    VideoAds_OnAdFinished(AdResult::Failed);
    return;
  }
  VideoAdService::Show(PlacementID(), [this](AdResult result) { VideoAds_OnAdFinished(result); });
}

void VideoAds::VideoAds_OnAdFinished(AdResult result) {
  _State = AdState::None;
  if (result == AdResult::Failed) MakeReady();
  OnAdFinished.Raise(result);
}
