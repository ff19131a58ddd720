#pragma once
// The video-ad service. No ad network is reachable from this build, so the engine stands in for
// one: a placement fills after a delay, `Show` pauses the game and plays a full-screen house ad
// with a countdown, and the outcome comes back on the main thread.
#include <functional>
#include <string>

/// Outcome of showing an ad.
enum class AdResult { Failed = 0, Skipped = 1, Finished = 2 };

class VideoAdService {
 public:
  /// How the stand-in behaves: fill (ads load and play), no fill (never ready), fail (ready,
  /// but every show fails). The default comes from the settings (ads.failureRate).
  enum class Mode { Fill, NoFill, Fail };

  /// Once per scene, before any placement is asked for. Ads fill ads.fillDelay seconds of real
  /// time after this and after each show.
  static void Initialize(const std::string& gameId, bool testMode);
  static bool isInitialized();
  static void SetMode(Mode mode);
  static Mode mode();
  /// Seconds a placement needs to fill (real time).
  static void SetFillDelay(double seconds);

  /// True when a show of this placement would play an ad now.
  static bool IsReady(const std::string& placementId);
  /// Plays the placement; `onFinished` runs exactly once, on the main thread, during a later
  /// frame (or at once with Failed when nothing is ready).
  static void Show(const std::string& placementId, std::function<void(AdResult)> onFinished);

  static bool isShowing();
  static const std::string& showingPlacement();
  /// While showing: seconds of the ad left, and whether the viewer may skip now.
  static double secondsLeft();
  static bool canSkip();
  /// Skips a skippable ad once canSkip(); ignored otherwise.
  static void Skip();
  /// Called with every outcome (traces).
  static void SetObserver(std::function<void(const std::string& placementId, AdResult)> observer);

  /// Lengths of the house ads, seconds; the skippable one may be skipped after SkipAfter.
  static constexpr double SkippableLength = 6;
  static constexpr double RewardedLength = 10;
  static constexpr double SkipAfter = 3;
  static constexpr const char* SkippablePlacement = "video";
};
