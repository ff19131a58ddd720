#pragma once
#include <string>

#include "core/Event.h"
#include "core/Random.h"
#include "core/Vector.h"
#include "game/GameState.h"
#include "online/AdTypes.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/PostProcessing.h"
#include "platform/SceneStatic.h"

class Camera;
class EnvironmentPalette;
class ObstacleManager;
class Player;
class PlayerPalette;
class TouchInput;
class VideoAds;

/// The state of the game while it runs: the run's state machine, score and stages, high score,
/// coins, games played, the power-ups' modifiers, the selected palettes and the settings
/// switches. One instance sits on the climbing camera's object; nearly everything is class-wide,
/// so other parts reach it without a reference. Its hooks climb the camera and turn the light's
/// movement into score; its operations move a run from launch to death, resumption or restart.
///
/// The object must also carry a Camera, a TouchInput, an ObstacleManager, the shared sound
/// player (the first AudioSource) and a PostProcessVolume.
class GameManager : public ComponentOf<GameManager> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<GameManager>(
        FieldOf("player", &GameManager::_Player), FieldOf("musicSource", &GameManager::_MusicSource),
        FieldOf("rewardedVideoAds", &GameManager::_RewardedVideoAds), FieldOf("videoAds", &GameManager::_VideoAds),
        FieldOf("seed", &GameManager::Seed), FieldOf("baseMoveSpeed", &GameManager::_BaseMoveSpeed).Range(1, 10),
        FieldOf("adFreeDuration", &GameManager::_AdFreeDuration),
        FieldOf("stageUpAudio", &GameManager::_StageUpAudio).Asset("stage_up"),
        FieldOf("resurrectAudio", &GameManager::_ResurrectAudio).Asset("resurrect"),
        FieldOf("deathAudio", &GameManager::_DeathAudio).Asset("death"));
  }
  /// A new high score is announced only once the high score has reached this, points.
  static constexpr int MinimumHighScore = 50;
  /// Cap of the score-driven part of the camera speed, world units per second.
  static constexpr float MaximumCameraSpeed = 2.0f;

  /// The leaderboard service's base address (a setting; its path ends in "/flare_wisp/api").
  static std::string HostLink();
  static std::string GetUserInfoLink();
  static std::string InsertLink();
  static std::string GetTopPlayersLink();
  /// The ad service's game identifier (a setting).
  static std::string GameID();
  /// The store page of the game, opened by Rate().
  static std::string RatingURL();

  // Events, raised after the new value is stored.
  static inline SceneStatic<Event<>> OnNewHighScoreRecorded;
  /// The new stage, 2 or more.
  static inline SceneStatic<Event<int>> OnScoreStageChanged;
  static inline SceneStatic<Event<::GameState>> OnGameStateChanged;
  static inline SceneStatic<Event<const ::EnvironmentPalette*>> OnEnvironmentPaletteChanged;
  static inline SceneStatic<Event<const ::PlayerPalette*>> OnPlayerPaletteChanged;

  // References, set at creation.
  static GameManager* Instance();
  static ::Camera* ViewCamera();
  static AudioSource* SoundSource();
  static ::ObstacleManager* ObstacleManager();
  static ::TouchInput* TouchInput();
  /// The one seeded generator (level generation only); null before creation.
  static ::Random* Random();
  static PostProcessVolume* EffectsVolume();
  static Vector3 PlayerStartingPosition();
  static Vector3 CameraStartingPosition();
  static ::Player* Player();
  static ::VideoAds* RewardedVideoAds();
  static ::VideoAds* VideoAds();
  /// Base climb speed of the camera, world units per second.
  static float BaseMovementSpeed();

  // Settings switches (persisted by the settings page, not here).
  static bool EnableLowEffect();
  static void SetEnableLowEffect(bool low);
  static bool EnableSounds();
  static void SetEnableSounds(bool on);
  static bool EnableMusic();
  static void SetEnableMusic(bool on);

  // Run state.
  static bool UsedResurrect();
  static bool IsNewHighScore();
  /// Best score, points.
  static float HighScore();
  static float UpwardScoreMultiplier();
  static void SetUpwardScoreMultiplier(float m);
  static float DownwardScoreMultiplier();
  static void SetDownwardScoreMultiplier(float m);
  /// Cap on the swipe length, screen fractions.
  static float MaximumAllowedForceVector();
  static void SetMaximumAllowedForceVector(float v);
  /// World units per second.
  static float CameraMovementSpeed();
  /// Points; never negative.
  static float Score();
  static int ScoreStage();
  static ::GameState GameState();
  static int Coins();
  /// Stores the balance, adds 0.1 to the light's intensity, updates the display and the
  /// preference "Coins"; nothing on an unchanged value.
  static void SetCoins(int coins);
  static int GamesPlayed();
  static void SetGamesPlayed(int gamesPlayed);
  static const ::EnvironmentPalette* EnvironmentPalette();
  static void SetEnvironmentPalette(const ::EnvironmentPalette* palette);
  static const ::PlayerPalette* PlayerPalette();
  static void SetPlayerPalette(const ::PlayerPalette* palette);

  // Run flow.
  static void StartPlaying();
  static void Die();
  static void Resurrect();
  static void Restart();
  /// A better score known to the leaderboard: displays, HighScore and the preference.
  static void SetHighScore(int highScore);
  static void WatchRewardedAd();
  static void Rate();
  /// Uploads the best score when the player is logged in; returns at once.
  static void InsertScoreIntoLeadboards();
  /// Outside the ad-free period and above 50 points.
  static bool ShouldShowAd();
  /// Not resumed yet, and at least half the best score or 600 points.
  static bool ShouldShowRewardedAd();
  static void RewardedVideoAds_OnAdFinished(AdResult result);
  static void VideoAds_OnAdFinished(AdResult result);

  GameManager() = default;
  GameManager(const GameManager&) = default;

  void OnCreated() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  /// Stores a record the running run has set, as a death would; nothing else changes.
  void OnAppSuspending() override;

  // Configured fields.
  /// Seed of Random; 0 or less seeds from the clock.
  int Seed = 0;
  Ref<::Player> _Player;
  /// World units per second, 1 to 10.
  float _BaseMoveSpeed = 2;
  PostProcessProfileRef _HighQuality;
  PostProcessProfileRef _LowQuality;
  /// Least game time between the end of one video ad and the next offer, seconds.
  float _AdFreeDuration = 30;
  Ref<AudioSource> _MusicSource;
  AudioClipRef _StageUpAudio;
  AudioClipRef _ResurrectAudio;
  AudioClipRef _DeathAudio;
  Ref<::VideoAds> _RewardedVideoAds;
  Ref<::VideoAds> _VideoAds;

 private:
  friend class GameManagerTestAccess;
  static void SetScore(float score);
  static void SetScoreStage(int stage);
  static void SetGameState(::GameState state);
  static void SetCameraMovementSpeed(float speed);
  static void PlaySound(const AudioClipRef& clip);
};
