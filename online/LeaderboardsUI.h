#pragma once
#include "platform/Component.h"

class CanvasGroupHelper;

/// The leaderboard page: a fading panel (a CanvasGroupHelper on the same object).
class LeaderboardsUI : public ComponentOf<LeaderboardsUI> {
 public:
  LeaderboardsUI() = default;
  LeaderboardsUI(const LeaderboardsUI& o) : ComponentOf(o) {}

  /// The page's own fading component, found at creation.
  ::CanvasGroupHelper* CanvasGroupHelper() const { return _CanvasGroupHelper; }
  /// Opens the page.
  void FadeIn();

  void OnCreated() override;

 private:
  ::CanvasGroupHelper* _CanvasGroupHelper = nullptr;
};
