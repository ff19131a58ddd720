#include "game/GameManager.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "game/PreferenceKeys.h"
#include "game/Tuning.h"
#include "level/ObstacleManager.h"
#include "online/BestRun.h"
#include "online/FacebookManager.h"
#include "online/ScoreUpload.h"
#include "online/VideoAds.h"
#include "platform/AppServices.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "platform/SceneStatic.h"
#include "platform/Settings.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "player/TouchInput.h"
#include "protocol/LeaderboardProtocol.h"
#include "protocol/StorePage.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {

/// A score as the store keeps it: truncated toward zero and held to the 32-bit range, since a
/// float at the top of that range (2147483648) does not fit back into an int.
int StoredScore(float score) {
  if (!(score > -2147483648.0f)) return std::numeric_limits<int>::min();
  if (score >= 2147483648.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(score);
}

/// Everything class-wide, so that one assignment resets it.
struct ClassState {
  GameManager* instance = nullptr;
  Camera* viewCamera = nullptr;
  AudioSource* soundSource = nullptr;
  ObstacleManager* obstacleManager = nullptr;
  Vector3 playerStartingPosition{};
  Vector3 cameraStartingPosition{};
  TouchInput* touchInput = nullptr;
  std::optional<Random> random;
  PostProcessVolume* effectsVolume = nullptr;
  bool usedResurrect = false;
  bool isNewHighScore = false;
  float highScore = 0;
  float upwardScoreMultiplier = 1;
  float downwardScoreMultiplier = 1;
  float maximumAllowedForceVector = 0.6f;
  float cameraMovementSpeed = 0;
  float score = 0;
  int scoreStage = 1;
  int coins = 0;
  int gamesPlayed = 0;
  GameState gameState = GameState::NotStarted;
  const EnvironmentPalette* environmentPalette = nullptr;
  const PlayerPalette* playerPalette = nullptr;
  /// Game time at which the last video ad ended, seconds.
  float lastAdShownTime = 0;
  /// The best as the upload is told it, its address made from the settings of `reportSettings`.
  BestScoreReport report;
  unsigned reportSettings = 0;
};

// At namespace scope, not in the function: read some fifty times a frame, it needs no guard.
SceneStatic<ClassState> g_state;
inline ClassState& S() { return g_state.get(); }

constexpr const char* ResurrectMessage = "You have been given a second chance";
// Made at start-up, so that offering the second chance builds no text.
const std::string kResurrectText = ResurrectMessage;

}  // namespace

// --- constants --------------------------------------------------------------------------------

/// The one way the best score leaves the game for the board: as the whole points the store keeps.
// The address is made again only when the settings change, so that a death builds no text.
static const BestScoreReport& BestReport() {
  ClassState& s = S();
  if (s.reportSettings != Settings::Version()) {
    s.report.address = GameManager::InsertLink();
    s.reportSettings = Settings::Version();
  }
  s.report.points = StoredScore(s.highScore);
  s.report.gamesPlayed = s.gamesPlayed;
  return s.report;
}

void GameManager::InsertScoreIntoLeadboards() {
  // The run that raised the best is kept first: the upload of that best carries it.
  BestRun::RunEnded(StoredScore(S().highScore));
  // Sent when a session can prove the identity, else kept for the next login; never without a
  // login at all.
  ScoreUpload::Send(BestReport());
}

std::string GameManager::HostLink() { return Settings::Get(Settings::LeaderboardBase); }
std::string GameManager::GetUserInfoLink() { return HostLink() + LeaderboardProtocol::UserInfoPath; }
std::string GameManager::InsertLink() { return HostLink() + LeaderboardProtocol::InsertPath; }
std::string GameManager::GetTopPlayersLink() { return HostLink() + LeaderboardProtocol::TopPlayersPath; }
std::string GameManager::GameID() { return Settings::Get(Settings::AdGameId); }
std::string GameManager::RatingURL() {
  // The host may name its scheme (the local service speaks only HTTPS); a bare host is the
  // store's plain-http address.
  std::string host = Settings::Get(Settings::StoreHost);
  if (host.find("://") == std::string::npos) host = "http://" + host;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + StorePage::Path + "?" + StorePage::IdKey + "=" + StorePage::AppId;
}

// --- references -------------------------------------------------------------------------------

GameManager* GameManager::Instance() { return S().instance; }
Camera* GameManager::ViewCamera() { return S().viewCamera; }
AudioSource* GameManager::SoundSource() { return S().soundSource; }
ObstacleManager* GameManager::ObstacleManager() { return S().obstacleManager; }
TouchInput* GameManager::TouchInput() { return S().touchInput; }
Random* GameManager::Random() {
  auto& random = S().random;
  return random ? &*random : nullptr;
}
PostProcessVolume* GameManager::EffectsVolume() { return S().effectsVolume; }
Vector3 GameManager::PlayerStartingPosition() { return S().playerStartingPosition; }
Vector3 GameManager::CameraStartingPosition() { return S().cameraStartingPosition; }
Player* GameManager::Player() {
  GameManager* instance = S().instance;
  return instance ? instance->_Player.get() : nullptr;
}
VideoAds* GameManager::RewardedVideoAds() {
  GameManager* instance = S().instance;
  return instance ? instance->_RewardedVideoAds.get() : nullptr;
}
VideoAds* GameManager::VideoAds() {
  GameManager* instance = S().instance;
  return instance ? instance->_VideoAds.get() : nullptr;
}
float GameManager::BaseMovementSpeed() {
  GameManager* instance = S().instance;
  return instance ? instance->_BaseMoveSpeed : 2.0f;
}

// --- settings switches ------------------------------------------------------------------------

bool GameManager::EnableLowEffect() {
  auto* volume = S().effectsVolume;
  return volume && S().instance && volume->profile == S().instance->_LowQuality;
}

void GameManager::SetEnableLowEffect(bool low) {
  if (!S().effectsVolume || !S().instance) return;
  S().effectsVolume->profile = low ? S().instance->_LowQuality : S().instance->_HighQuality;
}

bool GameManager::EnableSounds() { return S().soundSource && S().soundSource->enabled(); }

void GameManager::SetEnableSounds(bool on) {
  if (S().soundSource) S().soundSource->SetEnabled(on);
}

bool GameManager::EnableMusic() {
  auto* music = S().instance ? S().instance->_MusicSource.get() : nullptr;
  return music && music->enabled();
}

void GameManager::SetEnableMusic(bool on) {
  if (auto* music = S().instance ? S().instance->_MusicSource.get() : nullptr) music->SetEnabled(on);
}

// --- plain state ------------------------------------------------------------------------------

bool GameManager::UsedResurrect() { return S().usedResurrect; }
bool GameManager::IsNewHighScore() { return S().isNewHighScore; }
float GameManager::HighScore() { return S().highScore; }
float GameManager::UpwardScoreMultiplier() { return S().upwardScoreMultiplier; }
void GameManager::SetUpwardScoreMultiplier(float m) { S().upwardScoreMultiplier = m; }
float GameManager::DownwardScoreMultiplier() { return S().downwardScoreMultiplier; }
void GameManager::SetDownwardScoreMultiplier(float m) { S().downwardScoreMultiplier = m; }
float GameManager::MaximumAllowedForceVector() { return S().maximumAllowedForceVector; }
void GameManager::SetMaximumAllowedForceVector(float v) { S().maximumAllowedForceVector = v; }
float GameManager::CameraMovementSpeed() { return S().cameraMovementSpeed; }
void GameManager::SetCameraMovementSpeed(float speed) { S().cameraMovementSpeed = speed; }
float GameManager::Score() { return S().score; }
int GameManager::ScoreStage() { return S().scoreStage; }
GameState GameManager::GameState() { return S().gameState; }
int GameManager::Coins() { return S().coins; }
int GameManager::GamesPlayed() { return S().gamesPlayed; }
const EnvironmentPalette* GameManager::EnvironmentPalette() { return S().environmentPalette; }
const PlayerPalette* GameManager::PlayerPalette() { return S().playerPalette; }

void GameManager::PlaySound(const AudioClipRef& clip) {
  if (S().soundSource && clip) S().soundSource->PlayOneShot(clip, 1);
}

// --- setters with rules -----------------------------------------------------------------------

void GameManager::SetGameState(::GameState state) {
  if (state == S().gameState) return;
  S().gameState = state;
  if (state == ::GameState::Dead && S().instance) PlaySound(S().instance->_DeathAudio);
  OnGameStateChanged->Raise(state);
}

void GameManager::SetScoreStage(int stage) {
  if (stage == S().scoreStage) return;
  S().scoreStage = stage;
  if (stage < 2) return;
  OnScoreStageChanged->Raise(stage);
  if (S().instance) PlaySound(S().instance->_StageUpAudio);
}

void GameManager::SetScore(float value) {
  float v = std::max(value, 0.0f);
  if (v == S().score) return;
  S().score = v;
  InterfaceManager::SetScore(v);

  // One stage at most per assignment, however far the score jumped.
  float q = v / static_cast<float>(S().scoreStage * 100);
  if (q > 2) SetScoreStage(S().scoreStage + 1);

  if (v > S().highScore) {
    S().highScore = v;
    if (!S().isNewHighScore && S().highScore >= MinimumHighScore) {
      S().isNewHighScore = true;
      OnNewHighScoreRecorded->Raise();
    }
  } else {
    ::VideoAds* rewarded = RewardedVideoAds();
    if (!S().usedResurrect && rewarded && rewarded->State() != AdState::Ready &&
        Tuning::EarnsRewardedAd(v, S().highScore))
      rewarded->MakeReady();
  }
}

void GameManager::SetCoins(int coins) {
  if (coins == S().coins) return;
  S().coins = coins;
  if (auto* player = Player()) player->SetIntensity(player->Intensity() + Tuning::IntensityPerCoin);
  InterfaceManager::SetCoins(coins);
  Preferences::SetInt(PreferenceKeys::Coins, coins);
}

void GameManager::SetGamesPlayed(int gamesPlayed) {
  if (gamesPlayed == S().gamesPlayed) return;
  S().gamesPlayed = gamesPlayed;
  Preferences::SetInt(PreferenceKeys::GamesPlayed, gamesPlayed);
  ScoreUpload::Report(BestReport());
}

void GameManager::SetEnvironmentPalette(const ::EnvironmentPalette* palette) {
  if (palette == S().environmentPalette) return;
  S().environmentPalette = palette;
  OnEnvironmentPaletteChanged->Raise(palette);
}

void GameManager::SetPlayerPalette(const ::PlayerPalette* palette) {
  if (palette == S().playerPalette) return;
  S().playerPalette = palette;
  OnPlayerPaletteChanged->Raise(palette);
}

// --- hooks ------------------------------------------------------------------------------------

void GameManager::OnCreated() {
  S().instance = this;
  FacebookManager::Initialize();
  const std::uint64_t seed = Seed64 != 0 ? Seed64
                             : Seed > 0  ? static_cast<std::uint64_t>(static_cast<std::int64_t>(Seed))
                                         : ::Random::ClockSeed();
  S().random = ::Random::FromSeed64(seed);

  S().viewCamera = GetComponent<Camera>();
  S().effectsVolume = GetComponent<PostProcessVolume>();
  S().touchInput = GetComponent<::TouchInput>();
  S().obstacleManager = GetComponent<::ObstacleManager>();
  S().soundSource = GetComponent<AudioSource>();

  // The default palettes are always owned.
  Preferences::SetInt(PreferenceKeys::DefaultPlayerPalette, 1);
  Preferences::SetInt(PreferenceKeys::DefaultEnvironmentPalette, 1);

  VideoAds::InitializeService(GameID(), false);
  if (_RewardedVideoAds) _RewardedVideoAds->OnAdFinished.Subscribe(&GameManager::RewardedVideoAds_OnAdFinished);
  if (_VideoAds) _VideoAds->OnAdFinished.Subscribe(&GameManager::VideoAds_OnAdFinished);
}

void GameManager::OnFirstFrame() {
  S().highScore = static_cast<float>(Preferences::GetInt(PreferenceKeys::HighScore, 0));
  SetCoins(Preferences::GetInt(PreferenceKeys::Coins, 0));
  S().gamesPlayed = Preferences::GetInt(PreferenceKeys::GamesPlayed, 0);
  InterfaceManager::SetHighScore(S().highScore);

  if (_Player) S().playerStartingPosition = _Player->transform().position();
  S().cameraStartingPosition = transform().position();

  if (S().obstacleManager) S().obstacleManager->Initialize();
  InterfaceManager::ReserveMenuTexts();
  if (_VideoAds) _VideoAds->MakeReady();
  // A best score that did not reach the board in an earlier launch goes now, if it can.
  ScoreUpload::SendPending(BestReport());
}

void GameManager::OnFrame() {
  if (S().gameState != ::GameState::Playing) return;
  SetCameraMovementSpeed(Tuning::ClimbSpeed(_BaseMoveSpeed, S().score, MaximumCameraSpeed));
  Vector3 p = transform().position();
  p.y += S().cameraMovementSpeed * Time::deltaTime();
  transform().SetPosition(p);
}

void GameManager::OnPhysicsStep() {
  if (S().gameState != ::GameState::Playing || !_Player) return;
  _Player->SetIntensity(_Player->Intensity() + Time::fixedDeltaTime() * Tuning::IntensityRecoveryPerSecond);
  float vy = _Player->Body() ? _Player->Body()->velocity().y : 0.0f;
  // A light at rest counts as rising.
  float m = vy < 0 ? S().downwardScoreMultiplier : S().upwardScoreMultiplier;
  SetScore(S().score + (vy / Tuning::VelocityPerPoint) * m);
}

// --- run flow ---------------------------------------------------------------------------------

void GameManager::StartPlaying() { SetGameState(::GameState::Playing); }

bool GameManager::ShouldShowAd() {
  float adFree = S().instance ? S().instance->_AdFreeDuration : 30.0f;
  return Time::time() > S().lastAdShownTime + adFree && S().score > 50;
}

bool GameManager::ShouldShowRewardedAd() {
  return !S().usedResurrect && Tuning::EarnsRewardedAd(S().score, S().highScore);
}

void GameManager::OnAppSuspending() {
  // Closing the app, or a phone ending it in the background, would otherwise lose a record run.
  if (S().gameState != ::GameState::Playing) return;
  const int best = StoredScore(S().highScore);
  if (best > Preferences::GetInt(PreferenceKeys::HighScore, 0)) Preferences::SetInt(PreferenceKeys::HighScore, best);
}

void GameManager::Die() {
  if (S().gameState == ::GameState::Dead) return;
  SetGamesPlayed(S().gamesPlayed + 1);
  InterfaceManager::SetHighScore(S().highScore);
  SetGameState(::GameState::Dead);
  if (auto* player = Player(); player && player->ProjectileGuide()) player->ProjectileGuide()->Stop();
  InterfaceManager::SetNewHighScorePromptShown(false);
  InterfaceManager::ShowSpawnMenu();

  if (ShouldShowAd()) {
    ::VideoAds* rewarded = RewardedVideoAds();
    ::VideoAds* skippable = VideoAds();
    if (rewarded && rewarded->State() == AdState::Ready && ShouldShowRewardedAd())
      InterfaceManager::ShowAdSpawnMenu(kResurrectText);
    else if (skippable && skippable->State() == AdState::Ready)
      skippable->Show();
  }

  Preferences::SetInt(PreferenceKeys::HighScore, StoredScore(S().highScore));
  InsertScoreIntoLeadboards();
}

/// Puts the light to rest: moved only by the game until the next launch.
static void RestBody(Player& player) {
  if (Rigidbody2D* body = player.Body()) {
    body->SetBodyType(RigidbodyType2D::Kinematic);
    body->SetVelocity({0, 0});
    body->Sleep();
  }
}

void GameManager::Resurrect() {
  GameManager* self = S().instance;
  if (self) PlaySound(self->_ResurrectAudio);
  SetGameState(::GameState::NotStarted);
  S().usedResurrect = true;
  if (S().touchInput) S().touchInput->Reset();
  float cameraY = self ? self->transform().position().y : 0.0f;
  if (S().obstacleManager) S().obstacleManager->RegenerateAll(ObstacleManager::InitialNextY() + cameraY);
  if (auto* player = Player()) {
    RestBody(*player);
    player->SetIntensity(1);
    Vector3 p = player->transform().position();
    player->transform().SetPosition({0, cameraY - 3, p.z});
  }
  if (auto* spawn = InterfaceManager::SpawnMenu()) spawn->FadeOut();
}

void GameManager::Restart() {
  S().isNewHighScore = false;
  SetScoreStage(1);
  SetGameState(::GameState::NotStarted);
  S().usedResurrect = false;
  if (S().touchInput) S().touchInput->Reset();
  if (S().obstacleManager) S().obstacleManager->RegenerateAll(ObstacleManager::InitialNextY());
  auto* player = Player();
  if (player) player->transform().SetPosition(S().playerStartingPosition);
  if (S().instance) S().instance->transform().SetPosition(S().cameraStartingPosition);
  if (player) {
    RestBody(*player);
    player->SetIntensity(1);
  }
  if (auto* spawn = InterfaceManager::SpawnMenu()) spawn->FadeOut();
  if (auto* hud = InterfaceManager::HUD()) hud->FadeOut();
  if (auto* menu = InterfaceManager::MainMenu()) menu->FadeIn();
  SetScore(0);
}

void GameManager::SetHighScore(int highScore) {
  InterfaceManager::SetHighScore(static_cast<float>(highScore));
  S().highScore = static_cast<float>(highScore);
  Preferences::SetInt(PreferenceKeys::HighScore, StoredScore(S().highScore));
  ScoreUpload::Report(BestReport());
}

void GameManager::WatchRewardedAd() {
  if (auto* rewarded = RewardedVideoAds()) rewarded->Show();
}

void GameManager::Rate() { AppServices::OpenURL(RatingURL()); }

void GameManager::RewardedVideoAds_OnAdFinished(AdResult result) {
  if (result == AdResult::Failed) return;
  Resurrect();
  S().lastAdShownTime = static_cast<float>(Time::time());
  if (auto* skippable = VideoAds()) skippable->MakeReady();
}

void GameManager::VideoAds_OnAdFinished(AdResult result) {
  if (result == AdResult::Failed) return;
  S().lastAdShownTime = static_cast<float>(Time::time());
  if (auto* skippable = VideoAds()) skippable->MakeReady();
}
