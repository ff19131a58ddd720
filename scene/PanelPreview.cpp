#include "scene/PanelPreview.h"

#include "online/LeaderboardsUI.h"
#include "platform/GameObject.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {
void SwapMainMenuForHud() {
  if (auto* menu = InterfaceManager::MainMenu()) menu->FadeOut();
  if (auto* hud = InterfaceManager::HUD()) hud->FadeIn();
}
}  // namespace

void PanelPreview::OnFrame() {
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
