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
  RefSlot<CanvasGroupHelper> _MainMenu;
  RefSlot<CanvasGroupHelper> _HUD;
  RefSlot<CanvasGroupHelper> _SpawnMenu;
  // Score display
  RefSlot<Text> _CoinsText;
  RefSlot<Text> _ScoreText;
  /// Its object is active only while the prompt is up.
  RefSlot<Text> _NewHighScoreText;
  std::vector<RefSlot<Text>> _HighScoreText;
  // Spawn
  RefSlot<Image> _PowerUpImage;
  RefSlot<Text> _PowerUpInfo;
  RefSlot<Text> _GameHint;
  RefSlot<Button> _RestartButton;
  RefSlot<Button> _LikeButton;
  /// Exactly one is shown, at random, on each spawn menu; may be empty.
  std::vector<RefSlot<GameObject>> _AlternateButtons;
  // Ad respawn
  RefSlot<CanvasGroupHelper> _AdSpawnMenu;
  RefSlot<Button> _WatchAdButton;
  RefSlot<TimedProgress> _WatchAdTimer;
  RefSlot<Text> WatchAdText;
  // Customization
  RefSlot<CanvasGroupHelper> _Customization;
  std::vector<RefSlot<Button>> _CustomizationButtons;
  // Leaderboards
  RefSlot<LeaderboardsUI> _Leadboards;
  std::vector<RefSlot<Button>> _LeaderboardsButtons;
  // Settings
  RefSlot<CanvasGroupHelper> _Settings;
  RefSlot<Toggle> _MusicToggle;
  RefSlot<Toggle> _SoundsToggle;
  RefSlot<Toggle> _LowEffectsToggle;
  std::vector<RefSlot<Button>> _SettingsButton;

 private:
  friend class InterfaceManagerTestAccess;
  static CanvasGroupHelper* AdSpawnMenu();
  static void Click();
  Routine NewHighScoreUIBlink();
  Routine DollyAnimation(Transform& dollyTransform);
};
