#include "ui/InterfaceManager.h"

#include "ui/CanvasGroupHelper.h"

namespace {
struct State {
  InterfaceManager* instance = nullptr;
  bool promptShown = false;
  std::string motivation;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void InterfaceManager::OnCreated() { S().instance = this; }

bool InterfaceManager::IsOnInterface() { return false; }

CanvasGroupHelper* InterfaceManager::MainMenu() { return S().instance ? S().instance->_MainMenu : nullptr; }

CanvasGroupHelper* InterfaceManager::HUD() { return S().instance ? S().instance->_HUD : nullptr; }

CanvasGroupHelper* InterfaceManager::SpawnMenu() { return S().instance ? S().instance->_SpawnMenu : nullptr; }

bool InterfaceManager::NewHighScorePromptShown() { return S().promptShown; }

void InterfaceManager::SetNewHighScorePromptShown(bool shown) { S().promptShown = shown; }

void InterfaceManager::SetCoins(int) {}

void InterfaceManager::SetScore(float) {}

void InterfaceManager::SetHighScore(float) {}

const std::string& InterfaceManager::AdMotivationText() { return S().motivation; }

void InterfaceManager::SetAdMotivationText(const std::string& text) { S().motivation = text; }

void InterfaceManager::ShowSpawnMenu() {}

void InterfaceManager::ShowAdSpawnMenu(const std::string& motivationText) { SetAdMotivationText(motivationText); }

void InterfaceManager::ResetStatics() { S() = State{}; }

void InterfaceManager::RemapReferences(const CloneMap& map) {
  _MainMenu = map.Remap(_MainMenu);
  _HUD = map.Remap(_HUD);
  _SpawnMenu = map.Remap(_SpawnMenu);
}
