#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/services/HouseAdOverlay.h"
#include "platform/VideoAdService.h"

/// The ad service stand-in of one engine (platform/VideoAdService.h is its face). Owned by the
/// Engine, which calls Update every frame before the frame hooks: fills, countdowns, outcomes.
class VideoAdStandIn {
 public:
  void Initialize(const std::string& gameId);
  bool isInitialized() const { return _initialized; }
  void SetMode(VideoAdService::Mode mode) { _mode = mode; }
  VideoAdService::Mode mode() const { return _mode; }
  void SetFillDelay(double seconds);
  /// This engine's own fill delay and failure rate instead of the process's settings (a replay
  /// of a record, which carries them; replays run side by side on threads).
  void UseOwnSettings(double fillDelay, double failureRate);
  bool IsReady(const std::string& placementId) const;
  void Show(const std::string& placementId, std::function<void(AdResult)> onFinished);
  bool isShowing() const { return _showing; }
  const std::string& showingPlacement() const { return _placement; }
  double secondsLeft() const;
  bool canSkip() const;
  void Skip();
  void Update();

 private:
  void Deliver(AdResult result);
  void Finish(AdResult result);
  double FillDelaySetting() const;
  double FailureRateSetting() const;

  bool _initialized = false;
  VideoAdService::Mode _mode = VideoAdService::Mode::Fill;
  double _fillDelay = 2;
  double _readyAt = 0;  // real time at which placements are filled
  bool _showing = false;
  std::string _placement;
  double _showStart = 0;
  double _showLength = 0;
  bool _skipRequested = false;
  float _savedTimeScale = 1;
  std::function<void(AdResult)> _pendingCallback;
  AdResult _pendingResult = AdResult::Failed;
  bool _deliverPending = false;
  HouseAdOverlay _overlay;
  std::optional<double> _ownFillDelay, _ownFailureRate;
};
