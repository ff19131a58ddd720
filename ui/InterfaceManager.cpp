#include "ui/InterfaceManager.h"

#include "core/MathUtil.h"
#include "core/NumberText.h"
#include "game/GameManager.h"
#include "game/PreferenceKeys.h"
#include "level/ObstacleManager.h"
#include "online/LeaderboardsUI.h"
#include "online/VideoAds.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "platform/Preferences.h"
#include "platform/SceneStatic.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "player/Player.h"
#include "powerups/BasePowerUp.h"
#include "powerups/PowerUpUI.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/TimedProgress.h"

namespace {
struct State {
  InterfaceManager* instance = nullptr;
  RoutineHandle dollyRoutine;
  // Stand-ins while the scene configures no prompt or motivation label.
  bool promptShown = false;
  std::string motivation;
};
State& S() {
  static SceneStatic<State> s;
  return s;
}

InterfaceManager* Instance() { return S().instance; }

float PanelAlpha(const CanvasGroupHelper* panel) { return panel ? panel->alpha() : 0.0f; }

/// One phase of a colour animation: i runs from 0 to 1 at `rate` per second of scaled time; the
/// test comes after the wait, so the last frame shows exactly `to`.
struct ColorPhase {
  Color from, to;
  float rate;
};
}  // namespace

// --- hooks --------------------------------------------------------------------------------------

void InterfaceManager::OnCreated() { S().instance = this; }

void InterfaceManager::OnFirstFrame() {
  GameManager::OnNewHighScoreRecorded->Subscribe([this] { GameManager_OnNewHighScoreRecorded(); });

  if (_RestartButton)
    _RestartButton->onClick.Subscribe([] {
      Click();
      GameManager::Restart();
    });
  if (_WatchAdButton)
    _WatchAdButton->onClick.Subscribe([this] {
      Click();
      GameManager::WatchRewardedAd();
      if (_AdSpawnMenu) _AdSpawnMenu->FadeOut();
    });
  if (_LikeButton) _LikeButton->onClick.Subscribe([] { GameManager::Rate(); });
  for (const auto& ref : _CustomizationButtons)
    if (Button* b = ref.get()) b->onClick.Subscribe([] { ToCustomizationPage(); });
  for (const auto& ref : _LeaderboardsButtons)
    if (Button* b = ref.get()) b->onClick.Subscribe([] { ToLeaderboardsPage(); });
  for (const auto& ref : _SettingsButton)
    if (Button* b = ref.get()) b->onClick.Subscribe([] { ToSettingsPage(); });

  // The stored states are applied before the handlers listen: no click, no preference write.
  // Only a stored 1 reads as on.
  const bool music = Preferences::GetInt(PreferenceKeys::MusicOn, 1) == 1;
  GameManager::SetEnableMusic(music);
  if (_MusicToggle) _MusicToggle->SetIsOn(music);
  const bool sounds = Preferences::GetInt(PreferenceKeys::SoundsOn, 1) == 1;
  GameManager::SetEnableSounds(sounds);
  if (_SoundsToggle) _SoundsToggle->SetIsOn(sounds);
  const bool low = Preferences::GetInt(PreferenceKeys::LowEffects, 0) == 1;
  GameManager::SetEnableLowEffect(low);
  if (_LowEffectsToggle) _LowEffectsToggle->SetIsOn(low);

  if (_MusicToggle) _MusicToggle->onValueChanged.Subscribe([this](bool on) { MusicToggleChanged(on); });
  if (_SoundsToggle) _SoundsToggle->onValueChanged.Subscribe([this](bool on) { SoundsToggleChanged(on); });
  if (_LowEffectsToggle) _LowEffectsToggle->onValueChanged.Subscribe([this](bool on) { LowEffectsToggleChanged(on); });
}

void InterfaceManager::MusicToggleChanged(bool isOn) {
  Click();
  Preferences::SetInt(PreferenceKeys::MusicOn, isOn ? 1 : 0);
  GameManager::SetEnableMusic(isOn);
}

void InterfaceManager::SoundsToggleChanged(bool isOn) {
  Click();
  Preferences::SetInt(PreferenceKeys::SoundsOn, isOn ? 1 : 0);
  GameManager::SetEnableSounds(isOn);
}

void InterfaceManager::LowEffectsToggleChanged(bool isOn) {
  Click();
  Preferences::SetInt(PreferenceKeys::LowEffects, isOn ? 1 : 0);
  GameManager::SetEnableLowEffect(isOn);
}

void InterfaceManager::Click() {
  InterfaceManager* self = Instance();
  AudioSource* source = GameManager::SoundSource();
  if (self && source && self->ClickAudio) source->PlayOneShot(self->ClickAudio, 1);
}

// --- panels -------------------------------------------------------------------------------------

bool InterfaceManager::IsOnInterface() {
  InterfaceManager* self = Instance();
  if (!self) return false;
  const CanvasGroupHelper* leaderboards = self->_Leadboards ? self->_Leadboards->CanvasGroupHelper() : nullptr;
  const float sum =
      PanelAlpha(self->_Settings.get()) + PanelAlpha(self->_Customization.get()) + PanelAlpha(leaderboards);
  return sum > InterfaceAlphaThreshold;
}

CanvasGroupHelper* InterfaceManager::MainMenu() { return Instance() ? Instance()->_MainMenu.get() : nullptr; }
CanvasGroupHelper* InterfaceManager::HUD() { return Instance() ? Instance()->_HUD.get() : nullptr; }
CanvasGroupHelper* InterfaceManager::SpawnMenu() { return Instance() ? Instance()->_SpawnMenu.get() : nullptr; }
CanvasGroupHelper* InterfaceManager::Customization() { return Instance() ? Instance()->_Customization.get() : nullptr; }
CanvasGroupHelper* InterfaceManager::Settings() { return Instance() ? Instance()->_Settings.get() : nullptr; }
LeaderboardsUI* InterfaceManager::Leaderboards() { return Instance() ? Instance()->_Leadboards.get() : nullptr; }
CanvasGroupHelper* InterfaceManager::AdSpawnMenu() { return Instance() ? Instance()->_AdSpawnMenu.get() : nullptr; }

void InterfaceManager::ToSettingsPage() {
  Click();
  if (CanvasGroupHelper* page = Settings()) page->FadeIn();
}

void InterfaceManager::ToCustomizationPage() {
  Click();
  if (CanvasGroupHelper* page = Customization()) page->FadeIn();
}

void InterfaceManager::ToLeaderboardsPage() {
  Click();
  if (LeaderboardsUI* page = Leaderboards()) page->FadeIn();
}

// --- displays -----------------------------------------------------------------------------------

bool InterfaceManager::NewHighScorePromptShown() {
  InterfaceManager* self = Instance();
  if (self && self->_NewHighScoreText) return self->_NewHighScoreText->gameObject().activeSelf();
  return S().promptShown;
}

void InterfaceManager::SetNewHighScorePromptShown(bool shown) {
  S().promptShown = shown;
  InterfaceManager* self = Instance();
  if (self && self->_NewHighScoreText) self->_NewHighScoreText->gameObject().SetActive(shown);
}

void InterfaceManager::SetCoins(int coins) {
  if (InterfaceManager* self = Instance(); self && self->_CoinsText) self->_CoinsText->SetText(FormatN0(coins));
}

void InterfaceManager::SetScore(float score) {
  if (InterfaceManager* self = Instance(); self && self->_ScoreText) self->_ScoreText->SetText(FormatN0(score));
}

void InterfaceManager::SetHighScore(float highScore) {
  InterfaceManager* self = Instance();
  if (!self) return;
  const std::string text = FormatN0(highScore);
  for (const auto& ref : self->_HighScoreText)
    if (Text* t = ref.get()) t->SetText(text);
}

const std::string& InterfaceManager::AdMotivationText() {
  InterfaceManager* self = Instance();
  if (self && self->WatchAdText) return self->WatchAdText->text();
  return S().motivation;
}

void InterfaceManager::SetAdMotivationText(const std::string& text) {
  S().motivation = text;
  if (InterfaceManager* self = Instance(); self && self->WatchAdText) self->WatchAdText->SetText(text);
}

// --- new high score -----------------------------------------------------------------------------

void InterfaceManager::GameManager_OnNewHighScoreRecorded() {
  SetNewHighScorePromptShown(true);
  StartRoutine(NewHighScoreUIBlink());
}

Routine InterfaceManager::NewHighScoreUIBlink() {
  // Fade in, blink twice, fade out: about 2 1/3 s in all.
  const ColorPhase fadeIn{Transparent, UIMain, 2};
  const ColorPhase dim{UIMain, HalfTransparent, 3};
  const ColorPhase brighten{HalfTransparent, UIMain, 3};
  const ColorPhase fadeOut{UIMain, Transparent, 2};
  auto setColor = [this](Color c) {
    if (_NewHighScoreText) _NewHighScoreText->SetColor(c);
  };

  float i = 0;
  do {
    i += fadeIn.rate * Time::deltaTime();
    setColor(Math::Lerp(fadeIn.from, fadeIn.to, i));
    co_await NextFrame{};
  } while (i < 1);

  int j = 0;
  do {
    i = 0;
    do {
      i += dim.rate * Time::deltaTime();
      setColor(Math::Lerp(dim.from, dim.to, i));
      co_await NextFrame{};
    } while (i < 1);
    i = 0;
    do {
      i += brighten.rate * Time::deltaTime();
      setColor(Math::Lerp(brighten.from, brighten.to, i));
      co_await NextFrame{};
    } while (i < 1);
    j += 1;
  } while (j <= 1);

  i = 0;
  do {
    i += fadeOut.rate * Time::deltaTime();
    setColor(Math::Lerp(fadeOut.from, fadeOut.to, i));
    co_await NextFrame{};
  } while (i < 1);

  if (_NewHighScoreText) _NewHighScoreText->gameObject().SetActive(false);
  S().promptShown = false;
}

// --- spawn menu and ad window -------------------------------------------------------------------

void InterfaceManager::ShowSpawnMenu() {
  InterfaceManager* self = Instance();
  if (!self) return;

  const int count = static_cast<int>(self->_AlternateButtons.size());
  const int k = GlobalRandom::Range(0, count);
  for (int i = 0; i < count; ++i) {
    GameObject* o = self->_AlternateButtons[i].get();
    if (!o) continue;
    o->SetActive(i == k);
    if (i != k) continue;
    // One pulse at a time, even when the same object is chosen again.
    if (self->IsRoutineRunning(S().dollyRoutine)) self->StopRoutine(S().dollyRoutine);
    S().dollyRoutine = self->StartRoutine(self->DollyAnimation(o->transform()));
  }

  if (self->_GameHint) {
    const Player* player = GameManager::Player();
    const bool dim = player && player->Intensity() < 0.5f;
    self->_GameHint->SetText(dim ? LowIntensityHint : SwipeHint);
  }

  if (const ObstacleManager* obstacles = GameManager::ObstacleManager(); obstacles && !obstacles->PowerUps().empty()) {
    const auto& powerUps = obstacles->PowerUps();
    const BasePowerUp* p = powerUps[GlobalRandom::Range(0, static_cast<int>(powerUps.size()))];
    if (p) {
      if (self->_PowerUpImage && p->UI() && p->UI()->Icon()) self->_PowerUpImage->sprite = p->UI()->Icon()->sprite;
      if (self->_PowerUpInfo) self->_PowerUpInfo->SetText(p->Info());
    }
  }

  if (self->_SpawnMenu) self->_SpawnMenu->FadeIn();
}

Routine InterfaceManager::DollyAnimation(Transform& dollyTransform) {
  // Swings between 95 % and 105 % of unit size, 0.25 s each way, until stopped.
  for (;;) {
    float i = 0;
    do {
      i += 4 * Time::deltaTime();
      const float s = Math::Lerp(0.95f, 1.05f, i);
      dollyTransform.SetLocalScale({s, s, s});
      co_await NextFrame{};
    } while (i < 1);
    i = 0;
    do {
      i += 4 * Time::deltaTime();
      const float s = Math::Lerp(1.05f, 0.95f, i);
      dollyTransform.SetLocalScale({s, s, s});
      co_await NextFrame{};
    } while (i < 1);
  }
}

void InterfaceManager::ReserveMenuTexts() {
  InterfaceManager* self = Instance();
  if (!self) return;
  constexpr std::size_t kMotivationRoom = 64;
  S().motivation.reserve(kMotivationRoom);
  if (self->WatchAdText) self->WatchAdText->ReserveText(kMotivationRoom);
  std::size_t longest = 0;
  if (const ObstacleManager* obstacles = GameManager::ObstacleManager())
    for (const BasePowerUp* p : obstacles->PowerUps())
      if (p) longest = std::max(longest, p->Info().size());
  if (self->_PowerUpInfo) self->_PowerUpInfo->ReserveText(longest);
  if (self->_GameHint)
    self->_GameHint->ReserveText(
        std::max(std::string_view(LowIntensityHint).size(), std::string_view(SwipeHint).size()));
}

void InterfaceManager::ShowAdSpawnMenu(const std::string& motivationText) {
  SetAdMotivationText(motivationText);
  InterfaceManager* self = Instance();
  if (!self) return;
  if (self->_WatchAdTimer) self->_WatchAdTimer->Restart();
  if (self->_AdSpawnMenu) self->_AdSpawnMenu->FadeIn();
}

void InterfaceManager::CancelAdWindow() {
  if (_AdSpawnMenu) _AdSpawnMenu->FadeOut();
  if (::VideoAds* ads = GameManager::VideoAds()) ads->MakeReady();
}

// --- lifecycle ----------------------------------------------------------------------------------
