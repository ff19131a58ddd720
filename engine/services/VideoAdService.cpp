#include "engine/Engine.h"
#include "engine/RunTape.h"
#include "engine/services/VideoAdStandIn.h"
#include "platform/AppServices.h"
#include "platform/FrameScheduler.h"
#include "platform/GlobalRandom.h"
#include "platform/Settings.h"

namespace {
double Now() { return Engine::Current().clock().Now(); }
bool Skippable(const std::string& placement) { return placement == VideoAdService::SkippablePlacement; }
VideoAdStandIn& Ads() { return Engine::Current().ads(); }

// The host program's observer of every outcome (the simulator's trace): it belongs to the
// program, not to one engine, so it is set before the scene is built and outlives it.
std::function<void(const std::string&, AdResult)>& Observer() {
  thread_local std::function<void(const std::string&, AdResult)> observer;  // the host's, per thread
  return observer;
}
}  // namespace

void VideoAdStandIn::Deliver(AdResult result) {
  // A recorded run keeps the outcome; a played one takes the recorded outcome.
  if (RunTape* tape = Engine::Current().runTape()) result = tape->AdOutcome(result);
  // The member is emptied before the call, because the callback may call Show again and store a
  // new one, which clearing afterwards would wipe out.
  auto cb = std::move(_pendingCallback);
  _pendingCallback = nullptr;
  // A copy, since an observer that starts another ad would change _placement while it still holds
  // the reference.
  std::string placement = _placement;
  if (Observer()) Observer()(placement, result);
  if (cb) cb(result);
}

// The showing is closed and the time scale restored before Deliver, so the callback finds the game
// running. The next fill counts from here: an ad ending at 40 with a delay of 2 is followed by
// readiness at 42.
void VideoAdStandIn::Finish(AdResult result) {
  _showing = false;
  _overlay.Hide();
  Time::SetTimeScale(_savedTimeScale);
  _readyAt = Now() + _fillDelay;
  Deliver(result);
}

void VideoAdStandIn::Update() {
  if (!_initialized) return;
  if (_deliverPending) {
    _deliverPending = false;
    Deliver(_pendingResult);
    return;
  }
  if (!_showing) return;
  // Tested before the length, so a skip requested in the last frame is still reported as Skipped.
  if (_skipRequested) {
    _skipRequested = false;
    Finish(AdResult::Skipped);
    return;
  }
  if (Now() - _showStart >= _showLength) {
    Finish(AdResult::Finished);
    return;
  }
  _overlay.Update(secondsLeft(), canSkip());
}

void VideoAdStandIn::Initialize(const std::string& gameId) {
  if (_initialized) return;
  // The reset below returns the other fields to their defaults; these two are carried over because
  // UseOwnSettings may have been called before Initialize.
  const auto ownFillDelay = _ownFillDelay, ownFailureRate = _ownFailureRate;
  *this = VideoAdStandIn{};
  _ownFillDelay = ownFillDelay;
  _ownFailureRate = ownFailureRate;
  // An empty identifier leaves the service off, and a later call with a real one can still turn it
  // on.
  _initialized = !gameId.empty();
  if (!_initialized) {
    AppServices::Log("video ads: no game identifier set; ads are off");
    return;
  }
  _fillDelay = FillDelaySetting();
  double failureRate = FailureRateSetting();
  // A rate of 1 or more makes each ready Show fail; a lower one keeps Fill and is rolled per Show.
  _mode = failureRate >= 1 ? VideoAdService::Mode::Fail : VideoAdService::Mode::Fill;
  _readyAt = Now() + _fillDelay;
  _overlay.Prepare();
}

void VideoAdStandIn::UseOwnSettings(double fillDelay, double failureRate) {
  _ownFillDelay = fillDelay;
  _ownFailureRate = failureRate;
}

double VideoAdStandIn::FillDelaySetting() const {
  return _ownFillDelay ? *_ownFillDelay : Settings::GetNumber(Settings::AdFillDelay);
}

double VideoAdStandIn::FailureRateSetting() const {
  return _ownFailureRate ? *_ownFailureRate : Settings::GetNumber(Settings::AdFailureRate);
}

void VideoAdStandIn::SetFillDelay(double seconds) {
  // Moves the moment by the difference, keeping the start of the wait: ready at 12 with delay 2
  // becomes 15 for delay 5, or 10 for delay 0.
  _readyAt += seconds - _fillDelay;
  _fillDelay = seconds;
}

bool VideoAdStandIn::IsReady(const std::string& placementId) const {
  // Mode Fail is not excluded: the placement looks filled and the failure comes from Show.
  if (!_initialized || _showing || _mode == VideoAdService::Mode::NoFill || placementId.empty()) return false;
  return Now() >= _readyAt;
}

void VideoAdStandIn::Show(const std::string& placementId, std::function<void(AdResult)> onFinished) {
  if (!IsReady(placementId)) {
    // Nothing to play: the outcome is immediate.
    _placement = placementId;
    _pendingCallback = std::move(onFinished);
    Deliver(AdResult::Failed);
    return;
  }
  _placement = placementId;
  _pendingCallback = std::move(onFinished);
  double failureRate = FailureRateSetting();
  // The random number is drawn only when the rate is above 0 and the mode is not Fail, so other
  // runs leave the GlobalRandom sequence untouched. At rate 0.25 a roll of 0.1 fails and 0.25
  // plays.
  if (_mode == VideoAdService::Mode::Fail || (failureRate > 0 && GlobalRandom::Value() < failureRate)) {
    // A failed playback reports on the next frame, like a network would.
    _pendingResult = AdResult::Failed;
    _deliverPending = true;
    _readyAt = Now() + _fillDelay;
    return;
  }
  _showing = true;
  _skipRequested = false;
  // The length is measured with Now(), which has to run on at time scale 0, or Update would not
  // reach the end.
  _showStart = Now();
  _showLength = Skippable(placementId) ? VideoAdService::SkippableLength : VideoAdService::RewardedLength;
  _savedTimeScale = Time::timeScale();
  Time::SetTimeScale(0);  // the game stands still while the ad plays
  _overlay.Show(Skippable(placementId), secondsLeft());
}

double VideoAdStandIn::secondsLeft() const {
  if (!_showing) return 0;
  // For a length of 30, 12 seconds in, this is 18; it stops at 0 if the end has passed but Update
  // has not yet run.
  double left = _showLength - (Now() - _showStart);
  return left > 0 ? left : 0;
}

bool VideoAdStandIn::canSkip() const {
  return _showing && Skippable(_placement) && Now() - _showStart >= VideoAdService::SkipAfter;
}

void VideoAdStandIn::Skip() {
  // Only leaves a request; the next Update ends the ad, so the callback does not run inside the
  // caller of Skip.
  if (canSkip()) _skipRequested = true;
}

// The facade: the running engine's stand-in.
void VideoAdService::Initialize(const std::string& gameId, bool /*testMode*/) { Ads().Initialize(gameId); }
bool VideoAdService::isInitialized() { return Ads().isInitialized(); }
void VideoAdService::SetMode(Mode mode) { Ads().SetMode(mode); }
VideoAdService::Mode VideoAdService::mode() { return Ads().mode(); }
void VideoAdService::SetFillDelay(double seconds) { Ads().SetFillDelay(seconds); }
bool VideoAdService::IsReady(const std::string& placementId) { return Ads().IsReady(placementId); }
void VideoAdService::Show(const std::string& placementId, std::function<void(AdResult)> onFinished) {
  Ads().Show(placementId, std::move(onFinished));
}
bool VideoAdService::isShowing() { return Ads().isShowing(); }
const std::string& VideoAdService::showingPlacement() { return Ads().showingPlacement(); }
double VideoAdService::secondsLeft() { return Ads().secondsLeft(); }
bool VideoAdService::canSkip() { return Ads().canSkip(); }
void VideoAdService::Skip() { Ads().Skip(); }
void VideoAdService::SetObserver(std::function<void(const std::string&, AdResult)> observer) {
  Observer() = std::move(observer);
}
