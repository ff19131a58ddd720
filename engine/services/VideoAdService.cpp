#include "platform/VideoAdService.h"

#include <map>

#include "engine/Engine.h"
#include "engine/services/HouseAdOverlay.h"
#include "platform/AppServices.h"
#include "platform/FrameScheduler.h"
#include "platform/GlobalRandom.h"
#include "platform/Settings.h"

namespace {
struct AdState {
  std::uint64_t engine = 0;  // the engine the service was initialised for
  bool initialized = false;
  VideoAdService::Mode mode = VideoAdService::Mode::Fill;
  double fillDelay = 2;
  double readyAt = 0;  // real time at which placements are filled
  bool showing = false;
  std::string placement;
  double showStart = 0;
  double showLength = 0;
  bool skipRequested = false;
  float savedTimeScale = 1;
  std::function<void(AdResult)> pendingCallback;
  AdResult pendingResult = AdResult::Failed;
  bool deliverPending = false;
  std::function<void(const std::string&, AdResult)> observer;
  HouseAdOverlay overlay;
};
AdState& S() {
  static AdState s;
  return s;
}
double Now() { return Engine::Current().clock().Now(); }
bool Skippable(const std::string& placement) { return placement == VideoAdService::SkippablePlacement; }

void Deliver(AdResult result) {
  AdState& s = S();
  auto cb = std::move(s.pendingCallback);
  s.pendingCallback = nullptr;
  std::string placement = s.placement;
  if (s.observer) s.observer(placement, result);
  if (cb) cb(result);
}

void Finish(AdResult result) {
  AdState& s = S();
  s.showing = false;
  s.overlay.Hide();
  Time::SetTimeScale(s.savedTimeScale);
  s.readyAt = Now() + s.fillDelay;
  Deliver(result);
}

// Runs every frame before the hooks: fills, countdowns and outcomes.
void Update() {
  AdState& s = S();
  if (!s.initialized || s.engine != Engine::Current().instanceId()) return;
  if (s.deliverPending) {
    s.deliverPending = false;
    Deliver(s.pendingResult);
    return;
  }
  if (!s.showing) return;
  if (s.skipRequested) {
    s.skipRequested = false;
    Finish(AdResult::Skipped);
    return;
  }
  if (Now() - s.showStart >= s.showLength) {
    Finish(AdResult::Finished);
    return;
  }
  s.overlay.Update(VideoAdService::secondsLeft(), VideoAdService::canSkip());
}
}  // namespace

void VideoAdService::Initialize(const std::string& gameId, bool /*testMode*/) {
  AdState& s = S();
  Engine& e = Engine::Current();
  if (s.initialized && s.engine == e.instanceId()) return;
  auto observer = std::move(s.observer);
  s = AdState{};
  s.observer = std::move(observer);
  s.engine = e.instanceId();
  s.initialized = !gameId.empty();
  if (!s.initialized) {
    AppServices::Log("video ads: no game identifier set; ads are off");
    return;
  }
  s.fillDelay = Settings::GetNumber(Settings::AdFillDelay);
  double failureRate = Settings::GetNumber(Settings::AdFailureRate);
  s.mode = failureRate >= 1 ? Mode::Fail : Mode::Fill;
  s.readyAt = Now() + s.fillDelay;
  e.AddSystem(Engine::Phase::BeforeFrame, [] { Update(); });
  s.overlay.Prepare();
}

bool VideoAdService::isInitialized() { return S().initialized && S().engine == Engine::Current().instanceId(); }
void VideoAdService::SetMode(Mode mode) { S().mode = mode; }
VideoAdService::Mode VideoAdService::mode() { return S().mode; }
void VideoAdService::SetFillDelay(double seconds) {
  AdState& s = S();
  s.readyAt += seconds - s.fillDelay;
  s.fillDelay = seconds;
}

bool VideoAdService::IsReady(const std::string& placementId) {
  AdState& s = S();
  if (!isInitialized() || s.showing || s.mode == Mode::NoFill || placementId.empty()) return false;
  return Now() >= s.readyAt;
}

void VideoAdService::Show(const std::string& placementId, std::function<void(AdResult)> onFinished) {
  AdState& s = S();
  if (!IsReady(placementId)) {
    // Nothing to play: the outcome is immediate.
    s.placement = placementId;
    s.pendingCallback = std::move(onFinished);
    Deliver(AdResult::Failed);
    return;
  }
  s.placement = placementId;
  s.pendingCallback = std::move(onFinished);
  double failureRate = Settings::GetNumber(Settings::AdFailureRate);
  if (s.mode == Mode::Fail || (failureRate > 0 && GlobalRandom::Value() < failureRate)) {
    // A failed playback reports on the next frame, like a network would.
    s.pendingResult = AdResult::Failed;
    s.deliverPending = true;
    s.readyAt = Now() + s.fillDelay;
    return;
  }
  s.showing = true;
  s.skipRequested = false;
  s.showStart = Now();
  s.showLength = Skippable(placementId) ? SkippableLength : RewardedLength;
  s.savedTimeScale = Time::timeScale();
  Time::SetTimeScale(0);  // the game stands still while the ad plays
  s.overlay.Show(Skippable(placementId), secondsLeft());
}

bool VideoAdService::isShowing() { return S().showing; }
const std::string& VideoAdService::showingPlacement() { return S().placement; }

double VideoAdService::secondsLeft() {
  AdState& s = S();
  if (!s.showing) return 0;
  double left = s.showLength - (Now() - s.showStart);
  return left > 0 ? left : 0;
}

bool VideoAdService::canSkip() {
  AdState& s = S();
  return s.showing && Skippable(s.placement) && Now() - s.showStart >= SkipAfter;
}

void VideoAdService::Skip() {
  if (canSkip()) S().skipRequested = true;
}

void VideoAdService::SetObserver(std::function<void(const std::string&, AdResult)> observer) {
  S().observer = std::move(observer);
}
