#pragma once
#include <string>
#include <vector>

#include "core/Color.h"
#include "platform/Audio.h"
#include "platform/Component.h"

class Button;
class CanvasGroupHelper;
class GameObject;
class Image;
class LeaderboardsUI;
class Text;
class TimedProgress;
class Toggle;
class Transform;

/// Holds every screen of the game and the texts of the HUD and menus. It wires the buttons and
/// switches at the first frame, shows the spawn menu and the ad window when the light dies,
/// writes score, coins and high score, runs the new-high-score prompt and opens the pages.
/// Others reach it through its class-wide operations, which do nothing while no instance (or
/// no configured element) exists.
class InterfaceManager : public ComponentOf<InterfaceManager> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<InterfaceManager>(
        FieldOf("clickAudio", &InterfaceManager::ClickAudio).Asset("click"),
        FieldOf("mainMenu", &InterfaceManager::_MainMenu), FieldOf("hUD", &InterfaceManager::_HUD),
        FieldOf("spawnMenu", &InterfaceManager::_SpawnMenu), FieldOf("coinsText", &InterfaceManager::_CoinsText),
        FieldOf("scoreText", &InterfaceManager::_ScoreText),
        FieldOf("newHighScoreText", &InterfaceManager::_NewHighScoreText),
        FieldOf("highScoreText", &InterfaceManager::_HighScoreText),
        FieldOf("powerUpImage", &InterfaceManager::_PowerUpImage),
        FieldOf("powerUpInfo", &InterfaceManager::_PowerUpInfo), FieldOf("gameHint", &InterfaceManager::_GameHint),
        FieldOf("restartButton", &InterfaceManager::_RestartButton),
        FieldOf("likeButton", &InterfaceManager::_LikeButton),
        FieldOf("alternateButtons", &InterfaceManager::_AlternateButtons),
        FieldOf("adSpawnMenu", &InterfaceManager::_AdSpawnMenu),
        FieldOf("watchAdButton", &InterfaceManager::_WatchAdButton),
        FieldOf("watchAdTimer", &InterfaceManager::_WatchAdTimer),
        FieldOf("watchAdText", &InterfaceManager::WatchAdText),
        FieldOf("customization", &InterfaceManager::_Customization),
        FieldOf("customizationButtons", &InterfaceManager::_CustomizationButtons),
        FieldOf("leadboards", &InterfaceManager::_Leadboards),
        FieldOf("leaderboardsButtons", &InterfaceManager::_LeaderboardsButtons),
        FieldOf("settings", &InterfaceManager::_Settings), FieldOf("musicToggle", &InterfaceManager::_MusicToggle),
        FieldOf("soundsToggle", &InterfaceManager::_SoundsToggle),
        FieldOf("lowEffectsToggle", &InterfaceManager::_LowEffectsToggle),
        FieldOf("settingsButton", &InterfaceManager::_SettingsButton));
  }
  /// The interface's orange accent.
  static constexpr Color UIMain{1, 0.4784f, 0.1765f, 1};
  static constexpr Color Transparent{1, 1, 1, 0};
  static constexpr Color HalfTransparent{1, 1, 1, 0.3f};

  /// The two fixed game hints of the spawn menu.
  static constexpr const char* LowIntensityHint = "Don't charge too much or you'll run out of light intensity";
  static constexpr const char* SwipeHint = "You Can Swipe Anywhere!";
  /// Page opacities must add up to more than this to count as showing.
  static constexpr float InterfaceAlphaThreshold = 0.3f;

  InterfaceManager() = default;
  /// A copy keeps the configuration; references are remapped into a copied hierarchy.
  InterfaceManager(const InterfaceManager&) = default;

  void OnCreated() override;
  void OnFirstFrame() override;

  // --- class-wide face ---
  /// A page (settings, customization, leaderboards) is showing: their opacities add up to more
  /// than 0.3.
  static bool IsOnInterface();
  static CanvasGroupHelper* MainMenu();
  static CanvasGroupHelper* HUD();
  static CanvasGroupHelper* SpawnMenu();
  static CanvasGroupHelper* Customization();
  static CanvasGroupHelper* Settings();
  static LeaderboardsUI* Leaderboards();
  /// Whether the prompt's object is active; writing activates or deactivates it.
  static bool NewHighScorePromptShown();
  static void SetNewHighScorePromptShown(bool shown);
  /// The coin display, "n0".
  static void SetCoins(int coins);
  /// The score display, "n0".
  static void SetScore(float score);
  /// Every high-score display, "n0".
  static void SetHighScore(float highScore);
  /// The ad window's motivation line.
  static const std::string& AdMotivationText();
  static void SetAdMotivationText(const std::string& text);
  /// Picks the alternate object and the tips, then fades the spawn menu in.
  static void ShowSpawnMenu();
  /// Makes the storage of the death menus' texts (power-up tips, the motivation line) once the
  /// power-ups exist, so that the first death in play allocates nothing.
  static void ReserveMenuTexts();
  /// Sets the motivation line, restarts the countdown and fades the ad window in.
  static void ShowAdSpawnMenu(const std::string& motivationText);
  /// Click, then open the page.
  static void ToSettingsPage();
  static void ToCustomizationPage();
  static void ToLeaderboardsPage();

  /// Fades the ad window out and readies the between-runs ad. Bound in the scene to the
  /// countdown's end and the window's close control.
  void CancelAdWindow();
  void GameManager_OnNewHighScoreRecorded();
  void MusicToggleChanged(bool isOn);
  void SoundsToggleChanged(bool isOn);
  void LowEffectsToggleChanged(bool isOn);

  // --- configured fields ---
  // User interface
  AudioClipRef ClickAudio;
  Ref<CanvasGroupHelper> _MainMenu;
  Ref<CanvasGroupHelper> _HUD;
  Ref<CanvasGroupHelper> _SpawnMenu;
  // Score display
  Ref<Text> _CoinsText;
  Ref<Text> _ScoreText;
  /// Its object is active only while the prompt is up.
  Ref<Text> _NewHighScoreText;
  std::vector<Ref<Text>> _HighScoreText;
  // Spawn
  Ref<Image> _PowerUpImage;
  Ref<Text> _PowerUpInfo;
  Ref<Text> _GameHint;
  Ref<Button> _RestartButton;
  Ref<Button> _LikeButton;
  /// Exactly one is shown, at random, on each spawn menu; may be empty.
  std::vector<Ref<GameObject>> _AlternateButtons;
  // Ad respawn
  Ref<CanvasGroupHelper> _AdSpawnMenu;
  Ref<Button> _WatchAdButton;
  Ref<TimedProgress> _WatchAdTimer;
  Ref<Text> WatchAdText;
  // Customization
  Ref<CanvasGroupHelper> _Customization;
  std::vector<Ref<Button>> _CustomizationButtons;
  // Leaderboards
  Ref<LeaderboardsUI> _Leadboards;
  std::vector<Ref<Button>> _LeaderboardsButtons;
  // Settings
  Ref<CanvasGroupHelper> _Settings;
  Ref<Toggle> _MusicToggle;
  Ref<Toggle> _SoundsToggle;
  Ref<Toggle> _LowEffectsToggle;
  std::vector<Ref<Button>> _SettingsButton;

 private:
  friend class InterfaceManagerTestAccess;
  static CanvasGroupHelper* AdSpawnMenu();
  static void Click();
  Routine NewHighScoreUIBlink();
  Routine DollyAnimation(Transform& dollyTransform);
};
