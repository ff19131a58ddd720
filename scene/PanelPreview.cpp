#include "scene/PanelPreview.h"

#include "game/GameManager.h"
#include "online/LeaderboardsUI.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {
void SwapMainMenuForHud() {
  if (auto* menu = InterfaceManager::MainMenu()) menu->FadeOut();
  if (auto* hud = InterfaceManager::HUD()) hud->FadeIn();
}
}  // namespace

void PanelPreview::OnFrame() {
  if (Panel == "play") {
    PlayThrow();
    return;
  }
  // In OnFrame, not OnFirstFrame: every first frame (high score, settings) has run by now.
  if (_done) return;
  _done = true;
  if (Panel == "hud") {
    SwapMainMenuForHud();
  } else if (Panel == "prompt") {
    SwapMainMenuForHud();
    if (auto* manager = GetComponent<InterfaceManager>()) manager->GameManager_OnNewHighScoreRecorded();
  } else if (Panel == "spawn" || Panel == "ad") {
    SwapMainMenuForHud();
    InterfaceManager::ShowSpawnMenu();
    if (Panel == "ad") InterfaceManager::ShowAdSpawnMenu("You have been given a second chance");
  } else if (Panel == "settings") {
    InterfaceManager::ToSettingsPage();
  } else if (Panel == "customization") {
    InterfaceManager::ToCustomizationPage();
  } else if (Panel == "leaderboards") {
    InterfaceManager::ToLeaderboardsPage();
  }
}

void PanelPreview::PlayThrow() {
  // A finger pulls from 60 % of the screen's height down to 30 % over eight frames, then lets
  // go. Once the light has died and the spawn menu has been up for a second, the same finger
  // taps the restart button, which brings the main menu back.
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  constexpr int PullFrames = 8;
  constexpr int SpawnMenuFrames = 60;
  if (_frame == 0) {
    Input::FeedDown(0, {w * 0.5f, h * 0.6f});
  } else if (_frame <= PullFrames) {
    Input::FeedMove(0, {w * 0.5f, h * (0.6f - 0.3f * _frame / PullFrames)});
  } else if (_frame == PullFrames + 1) {
    Input::FeedUp(0);
  } else if (!_done && GameManager::GameState() == GameState::Dead) {
    const auto* manager = GetComponent<InterfaceManager>();
    const Button* restart = manager ? manager->_RestartButton.get() : nullptr;
    if (++_deadFrames == SpawnMenuFrames && restart) {
      const Rect r = restart->gameObject().GetComponent<RectTransform>()->screenRect();
      Input::FeedDown(0, {(r.xMin + r.xMax) * 0.5f, (r.yMin + r.yMax) * 0.5f});
    } else if (_deadFrames == SpawnMenuFrames + 1) {
      Input::FeedUp(0);
      _done = true;
    }
  }
  ++_frame;
}
