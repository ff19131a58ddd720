#include "scene/InterfaceScene.h"

#include <functional>
#include <initializer_list>

#include "online/LeaderboardsUI.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Ui.h"
#include "scene/ContentJson.h"
#include "scene/InterfaceTree.h"
#include "scene/PanelPreview.h"
#include "scene/ShaftScene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"
#include "ui/PhoneSpecificUI.h"
#include "ui/Screenshot.h"
#include "ui/TimedProgress.h"

using nlohmann::json;

namespace {

// Paths of the elements the interface manager and the bindings refer to.
constexpr const char* MainMenuPath = "Main Menu";
constexpr const char* HudPath = "HUD";
constexpr const char* SpawnMenuPath = "Spawn Menu";
constexpr const char* AdWindowPath = "Ad Window";
constexpr const char* SettingsPath = "Settings";
constexpr const char* CustomizationPath = "Customization";
constexpr const char* LeaderboardsPath = "Leaderboards";
constexpr const char* IndicatorsPath = "HUD/Power-Up Indicators";

/// Binds a close control: a tap runs `close`.
void OnTap(Button* button, std::function<void()> close) {
  if (button) button->onClick.Subscribe(std::move(close));
}

void Configure(InterfaceManager& m, InterfaceTree& tree, const json& doc) {
  m.ClickAudio = ContentLibrary::Clip(ContentJson::Text(doc, "clickAudio", "click"));

  m._MainMenu = tree.Get<CanvasGroupHelper>(MainMenuPath);
  m._HUD = tree.Get<CanvasGroupHelper>(HudPath);
  m._SpawnMenu = tree.Get<CanvasGroupHelper>(SpawnMenuPath);

  m._CoinsText = tree.Get<Text>("HUD/Coins");
  m._ScoreText = tree.Get<Text>("HUD/Score");
  m._NewHighScoreText = tree.Get<Text>("HUD/New High Score");
  for (const char* path : {"Main Menu/Best", "Spawn Menu/Card/Best"})
    if (Text* t = tree.Get<Text>(path)) m._HighScoreText.push_back(t);

  m._PowerUpImage = tree.Get<Image>("Spawn Menu/Card/Tip/Power-Up Image");
  m._PowerUpInfo = tree.Get<Text>("Spawn Menu/Card/Tip/Power-Up Info");
  m._GameHint = tree.Get<Text>("Spawn Menu/Card/Game Hint");
  m._RestartButton = tree.Get<Button>("Spawn Menu/Card/Restart Button");
  m._LikeButton = tree.Get<Button>("Spawn Menu/Card/Like Button");
  for (const char* path : {"Spawn Menu/Card/Customize Offer", "Spawn Menu/Card/Leaderboards Offer"})
    if (GameObject* o = tree.Find(path)) m._AlternateButtons.push_back(o);

  m._AdSpawnMenu = tree.Get<CanvasGroupHelper>(AdWindowPath);
  m._WatchAdButton = tree.Get<Button>("Ad Window/Card/Watch Ad Button");
  if (GameObject* ring = tree.Find("Ad Window/Card/Countdown")) {
    auto& timer = ring->AddComponent<TimedProgress>();
    timer._Duration = ContentJson::Number(ContentJson::Section(doc, "watchAdTimer"), "duration", timer._Duration);
    m._WatchAdTimer = &timer;
  }
  m.WatchAdText = tree.Get<Text>("Ad Window/Card/Motivation");

  m._Customization = tree.Get<CanvasGroupHelper>(CustomizationPath);
  for (const char* path : {"Main Menu/Customization Button", "Spawn Menu/Card/Customize Offer"})
    if (Button* b = tree.Get<Button>(path)) m._CustomizationButtons.push_back(b);

  if (GameObject* page = tree.Find(LeaderboardsPath)) m._Leadboards = &page->AddComponent<LeaderboardsUI>();
  for (const char* path : {"Main Menu/Leaderboards Button", "Spawn Menu/Card/Leaderboards Offer"})
    if (Button* b = tree.Get<Button>(path)) m._LeaderboardsButtons.push_back(b);

  m._Settings = tree.Get<CanvasGroupHelper>(SettingsPath);
  m._MusicToggle = tree.Get<Toggle>("Settings/Card/Music Row/Switch");
  m._SoundsToggle = tree.Get<Toggle>("Settings/Card/Sounds Row/Switch");
  m._LowEffectsToggle = tree.Get<Toggle>("Settings/Card/Low Effects Row/Switch");
  if (Button* b = tree.Get<Button>("Main Menu/Settings Button")) m._SettingsButton.push_back(b);
}

/// What the authored data binds: the countdown's end and the ad window's close controls cancel
/// the window; each page's close control fades its page out.
void Bind(InterfaceManager& m, InterfaceTree& tree) {
  InterfaceManager* manager = &m;
  if (m._WatchAdTimer) m._WatchAdTimer->OnTimerFinished.Subscribe([manager] { manager->CancelAdWindow(); });
  for (const char* path : {"Ad Window/Card/Close Button", "Ad Window/Card/No Thanks Button"})
    OnTap(tree.Get<Button>(path), [manager] { manager->CancelAdWindow(); });
  for (const char* page : {SettingsPath, CustomizationPath, LeaderboardsPath}) {
    CanvasGroupHelper* panel = tree.Get<CanvasGroupHelper>(page);
    if (!panel) continue;
    OnTap(tree.Get<Button>(std::string(page) + "/Card/Close Button"), [panel] { panel->FadeOut(); });
  }
}

}  // namespace

bool IsInterfacePanelName(const std::string& name) {
  for (const char* known : {"main", "hud", "play", "prompt", "spawn", "ad", "settings", "customization", "leaderboards"})
    if (name == known) return true;
  return false;
}

InterfaceScene BuildInterfaceScene(const std::string& contentFolder, const std::string& showPanel) {
  const json doc = ContentJson::ReadFile(contentFolder + "/interface.json");
  InterfaceScene made;
  GameObject& canvas = Ui::CreateCanvas("Interface");
  made.canvas = &canvas;

  InterfaceTree tree(doc);
  if (auto it = doc.find("elements"); it != doc.end() && it->is_array())
    for (const json& element : *it) tree.Build(element, canvas);
  tree.LinkMirrors();

  auto& manager = canvas.AddComponent<InterfaceManager>();
  made.manager = &manager;
  Configure(manager, tree, doc);
  Bind(manager, tree);

  // The HUD's top corners sit where phones put notches and status bars.
  for (const char* path : {"HUD/Score Label", "HUD/Score", "HUD/Coin Icon", "HUD/Coins"})
    if (GameObject* o = tree.Find(path)) o->AddComponent<PhoneSpecificUI>();
  canvas.AddComponent<Screenshot>();

  made.indicatorContainer = tree.Find(IndicatorsPath);
  if (!made.indicatorContainer) made.indicatorContainer = &CreatePowerUpIndicatorContainer(canvas);

  if (!showPanel.empty() && showPanel != "main") canvas.AddComponent<PanelPreview>().Panel = showPanel;
  return made;
}
