#pragma once
#include <string>

#include "platform/Component.h"

class CanvasGroupHelper;

/// Holds every screen of the game and the texts of the HUD and menus; reached through its
/// class-wide operations, which do nothing while no instance exists.
class InterfaceManager : public ComponentOf<InterfaceManager> {
 public:
  InterfaceManager() = default;
  InterfaceManager(const InterfaceManager&) = default;

  void OnCreated() override;

  /// A page (settings, customization, leaderboards) is showing.
  static bool IsOnInterface();
  static CanvasGroupHelper* MainMenu();
  static CanvasGroupHelper* HUD();
  static CanvasGroupHelper* SpawnMenu();
  static bool NewHighScorePromptShown();
  static void SetNewHighScorePromptShown(bool shown);
  static void SetCoins(int coins);
  static void SetScore(float score);
  static void SetHighScore(float highScore);
  static const std::string& AdMotivationText();
  static void SetAdMotivationText(const std::string& text);
  static void ShowSpawnMenu();
  static void ShowAdSpawnMenu(const std::string& motivationText);

  /// Back to the state of a fresh process (a new scene).
  static void ResetStatics();

  /// Configured panels.
  CanvasGroupHelper* _MainMenu = nullptr;
  CanvasGroupHelper* _HUD = nullptr;
  CanvasGroupHelper* _SpawnMenu = nullptr;

  void RemapReferences(const CloneMap& map) override;
};
