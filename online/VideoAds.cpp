#include "online/VideoAds.h"

void VideoAds::InitializeService(const std::string& /*gameId*/, bool /*testMode*/) {}

void VideoAds::MakeReady() {
  ++_makeReadyCalls;
  if (_State != AdState::None) return;
  _State = AdState::Loading;
}

void VideoAds::Show() {
  ++_showCalls;
  _State = AdState::Showing;
}
