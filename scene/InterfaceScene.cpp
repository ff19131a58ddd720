#include "scene/InterfaceScene.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/EnvironmentPalette.h"
#include "game/PaletteRecords.h"
#include "game/PlayerPalette.h"
#include "online/LeaderboardsUI.h"
#include "online/LoadingSpinner.h"
#include "online/LoginReminder.h"
#include "online/PlayerScoreUI.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Ui.h"
#include "scene/ContentJson.h"
#include "scene/FieldJson.h"
#include "scene/InterfaceTree.h"
#include "scene/PanelPreview.h"
#include "scene/ShaftScene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/CustomizationUI.h"
#include "ui/InterfaceManager.h"
#include "ui/NewcomerCoach.h"
#include "ui/PhoneSpecificUI.h"
#include "ui/PlayerPaletteUI.h"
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

/// How the customization page lays out its tabs and tiles ("customization").
struct TileLayout {
  int columns = 3;
  Vector3 tileSize{270, 320, 0};
  Vector3 spacing{35, 35, 0};
  Vector3 padding{20, 20, 0};  ///< top, bottom
  /// Opacity of the look a tile sells, behind its lock.
  float lockedPreviewAlpha = 0.45f;
  /// The tab strip's units against the canvas's.
  float tabScale = 3;
  std::string wornWorldText = "In use";
  /// The worlds' names as the tiles show them, by the palette's name (itself when not given).
  std::map<std::string, std::string> worldNames;
  static constexpr auto Fields() {
    return FieldTable<TileLayout>(
        FieldOf("columns", &TileLayout::columns).Range(1, std::numeric_limits<int>::max()),
        FieldOf("tileSize", &TileLayout::tileSize), FieldOf("spacing", &TileLayout::spacing),
        FieldOf("padding", &TileLayout::padding), FieldOf("lockedPreviewAlpha", &TileLayout::lockedPreviewAlpha),
        FieldOf("tabScale", &TileLayout::tabScale).Range(0.1, std::numeric_limits<float>::max()),
        FieldOf("wornWorldText", &TileLayout::wornWorldText), FieldOf("worldNames", &TileLayout::worldNames));
  }
  const std::string& WorldName(const std::string& palette) const {
    auto it = worldNames.find(palette);
    return it == worldNames.end() ? palette : it->second;
  }
};

/// The interface file's sections besides the tree's own: the top elements, the ad window's
/// countdown and the customization page's layout.
struct InterfaceFile {
  std::vector<FieldJson::Section> elements;
  FieldJson::Section watchAdTimer, customization;
  static constexpr auto Fields() {
    using F = InterfaceFile;
    return FieldTable<F>(FieldOf("elements", &F::elements), FieldOf("watchAdTimer", &F::watchAdTimer),
                         FieldOf("customization", &F::customization));
  }
};

/// Binds a close control: a tap runs `close`.
void OnTap(Button* button, std::function<void()> close) {
  if (button) button->onClick.Subscribe(std::move(close));
}

/// The row at `path`: its labels, picture display and (with `playMark`) its play mark. The picture shows nothing (the
/// frame behind it) until a download arrives.
PlayerScoreUI* BuildScoreRow(InterfaceTree& tree, const std::string& path, bool playMark) {
  GameObject* o = tree.Find(path);
  if (!o) return nullptr;
  auto& row = o->AddComponent<PlayerScoreUI>();
  row._Place = tree.Get<Text>(path + "/Place");
  row._Name = tree.Get<Text>(path + "/Name");
  row._Score = tree.Get<Text>(path + "/Score");
  if (playMark) row._PlayMark = tree.Get<Button>(path + "/Play Mark");
  if (GameObject* picture = tree.Find(path + "/Picture")) {
    auto& display = picture->AddComponent<RawImage>();
    display.raycastTarget = false;
    static const SpriteRef none = [] {
      auto clear = std::make_shared<Sprite>();
      clear->name = "clear";
      clear->pixelWidth = clear->pixelHeight = 1;
      clear->pixels.assign(4, 0);
      return clear;
    }();
    display.texture = none;
    row._Picture = &display;
  }
  return &row;
}

/// The leaderboard page on its panel: login button, loading spinner, the local row, and the
/// list's scroll view whose content holds the row template.
LeaderboardsUI* BuildLeaderboards(InterfaceTree& tree) {
  GameObject* page = tree.Find(LeaderboardsPath);
  if (!page) return nullptr;
  auto& ui = page->AddComponent<LeaderboardsUI>();
  const std::string card = std::string(LeaderboardsPath) + "/Card";
  ui._FacebookLoginButton = tree.Get<Button>(card + "/Login Button");
  ui._LoadingIndicator = tree.Find(card + "/Loading");
  ui._OfflineNotice = tree.Find(card + "/Offline Notice");
  // A run that cannot be fetched says why where the loading indicator was.
  ui._RunNotice = tree.Find(card + "/Run Notice");
  ui._RunNoticeText = tree.Get<Text>(card + "/Run Notice/Text");
  if (GameObject* arc = tree.Find(card + "/Loading/Arc")) {
    if (auto* img = arc->GetComponent<Image>()) img->SetFillAmount(0.28f);
    arc->AddComponent<LoadingSpinner>();
  }
  if (GameObject* cardObject = tree.Find(card)) {
    // A best score waiting for a new login says so above the login button.
    cardObject->AddComponent<LoginReminder>()._Prompt = tree.Get<Text>(card + "/Login Button/Prompt");
  }
  ui._LocalPlayerScoreUI = BuildScoreRow(tree, card + "/Local Player", false);
  // The board's rows can offer their player's run; the local row is the viewer's own.
  ui._PlayerScoreUITemplate = BuildScoreRow(tree, card + "/List/Content/Row Template", true);
  ui._ViewportContent = tree.Get<RectTransform>(card + "/List/Content");
  if (GameObject* list = tree.Find(card + "/List")) {
    auto& scroll = list->AddComponent<ScrollRect>();
    scroll.movementType = ScrollRect::MovementType::Elastic;
    scroll.SetContent(ui._ViewportContent.get());
  }
  return &ui;
}

void Configure(InterfaceManager& m, InterfaceTree& tree, const json& doc, const InterfaceFile& file) {
  FieldJson::Load(doc, m, nullptr, "interface");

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
  if (GameObject* card = tree.Find("Spawn Menu/Card"))
    card->AddComponent<LoginReminder>()._Reminder = tree.Find("Spawn Menu/Card/Login Reminder");
  m._RestartButton = tree.Get<Button>("Spawn Menu/Card/Restart Button");
  m._LikeButton = tree.Get<Button>("Spawn Menu/Card/Like Button");
  for (const char* path : {"Spawn Menu/Card/Customize Offer", "Spawn Menu/Card/Leaderboards Offer"})
    if (GameObject* o = tree.Find(path)) m._AlternateButtons.push_back(o);

  m._AdSpawnMenu = tree.Get<CanvasGroupHelper>(AdWindowPath);
  m._WatchAdButton = tree.Get<Button>("Ad Window/Card/Watch Ad Button");
  if (GameObject* ring = tree.Find("Ad Window/Card/Countdown")) {
    auto& timer = ring->AddComponent<TimedProgress>();
    FieldJson::Load(*file.watchAdTimer, timer, nullptr, "watchAdTimer");
    m._WatchAdTimer = &timer;
  }
  m.WatchAdText = tree.Get<Text>("Ad Window/Card/Motivation");

  m._Customization = tree.Get<CanvasGroupHelper>(CustomizationPath);
  for (const char* path : {"Main Menu/Customization Button", "Spawn Menu/Card/Customize Offer"})
    if (Button* b = tree.Get<Button>(path)) m._CustomizationButtons.push_back(b);

  m._Leadboards = BuildLeaderboards(tree);
  for (const char* path : {"Main Menu/Leaderboards Button", "Spawn Menu/Card/Leaderboards Offer"})
    if (Button* b = tree.Get<Button>(path)) m._LeaderboardsButtons.push_back(b);

  m._Settings = tree.Get<CanvasGroupHelper>(SettingsPath);
  m._MusicToggle = tree.Get<Toggle>("Settings/Card/Music Row/Switch");
  m._SoundsToggle = tree.Get<Toggle>("Settings/Card/Sounds Row/Switch");
  m._LowEffectsToggle = tree.Get<Toggle>("Settings/Card/Low Effects Row/Switch");
  if (Button* b = tree.Get<Button>("Main Menu/Settings Button")) m._SettingsButton.push_back(b);
}

/// The coin and the number of a price tag side by side, the pair centred on the tag. Labels are
/// laid out without measuring text, so the number's width comes from its digits: Inter's bold
/// digits are close to 0.6 em each.
void CentrePriceTag(InterfaceTree& tree, const std::string& tagPath, int price) {
  RectTransform* icon = tree.Get<RectTransform>(tagPath + "/Coin Icon");
  RectTransform* label = tree.Get<RectTransform>(tagPath + "/Price");
  Text* text = tree.Get<Text>(tagPath + "/Price");
  if (!icon || !label || !text) return;
  constexpr float DigitEm = 0.6f, Gap = 10;
  const float digits = static_cast<float>(std::to_string(price).size());
  const float width = icon->sizeDelta.x + Gap + digits * DigitEm * text->fontSize();
  icon->pivot = {0, 0.5f};
  icon->anchoredPosition.x = -width / 2;
  label->pivot = {0, 0.5f};
  label->anchoredPosition.x = -width / 2 + icon->sizeDelta.x + Gap;
}

/// One tile per player palette, in authored order, in rows of `columns` across the player tab's
/// view; the view grows to hold every row (the scroll view scrolls when they do not fit).
void BuildPaletteTiles(InterfaceTree& tree, const TileLayout& layout, GameObject& view, const std::string& viewPath) {
  const int columns = layout.columns;
  const Vector3 tile = layout.tileSize, gap = layout.spacing, padding = layout.padding;
  const auto& palettes = PaletteRecords::PlayerPalettes();
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    const PlayerPalette& palette = *palettes[i];
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const float x = (static_cast<float>(column) - (columns - 1) * 0.5f) * (tile.x + gap.x);
    const float y = -(padding.x + row * (tile.y + gap.y) + tile.y * 0.5f);
    // Named after its palette, so scripted taps can find it by that name.
    const json element = {{"style", "paletteTile"},
                          {"name", palette.name()},
                          {"anchor", {0.5, 1}},
                          {"pos", {x, y}},
                          {"size", {tile.x, tile.y}}};
    GameObject& o = tree.Build(element, view, viewPath);
    const std::string path = viewPath + "/" + palette.name();
    auto& ui = o.AddComponent<PlayerPaletteUI>();
    ui._Palette = &palette;
    ui._Foreground = tree.Get<Image>(path + "/Foreground");
    ui._Price = tree.Get<Text>(path + "/Price Tag/Price");
    ui._UnboughtMark = tree.Find(path + "/Lock");
    // Until bought, the tile shows what it sells: the look's own picture and colour, dimmed
    // behind the lock (buying gives it full colour).
    if (Image* preview = tree.Get<Image>(path + "/Foreground")) {
      preview->sprite = palette.UISprite();
      Color c = palette.SpriteColor();
      c.a *= layout.lockedPreviewAlpha;
      preview->SetColor(c);
    }
    CentrePriceTag(tree, path + "/Price Tag", palette.Price());
  }
  const int rows = (static_cast<int>(palettes.size()) + columns - 1) / columns;
  if (auto* rect = view.GetComponent<RectTransform>())
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                    padding.x + padding.y + rows * tile.y + std::max(0, rows - 1) * gap.y);
}

/// One card per environment palette on the worlds tab: its shaft colour behind a bar of its
/// obstacle colour, and its name. The game wears the default world; nothing chooses another yet.
void BuildEnvironmentTiles(InterfaceTree& tree, const TileLayout& layout, GameObject& view,
                           const std::string& viewPath) {
  const int columns = layout.columns;
  const Vector3 tile = layout.tileSize, gap = layout.spacing, padding = layout.padding;
  const auto& worlds = PaletteRecords::EnvironmentPalettes();
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const EnvironmentPalette& world = *worlds[i];
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const float x = (static_cast<float>(column) - (columns - 1) * 0.5f) * (tile.x + gap.x);
    const float y = -(padding.x + row * (tile.y + gap.y) + tile.y * 0.5f);
    const auto rgba = [](Color c) { return json::array({c.r, c.g, c.b, c.a}); };
    const bool worn = world.name() == PaletteRecords::DefaultEnvironmentPaletteName;
    const json element = {{"name", world.name()},
                          {"anchor", {0.5, 1}},
                          {"pos", {x, y}},
                          {"size", {tile.x, tile.y}},
                          {"image", {{"sprite", "panel"}, {"color", worn ? json("accent") : json("well")}}},
                          {"children",
                           {{{"name", "Well"},
                             {"stretch", true},
                             {"size", {-14, -14}},
                             {"image", {{"sprite", "panel"}, {"color", "well"}}}},
                            {{"name", "Shaft"},
                             {"pos", {0, 44}},
                             {"size", {140, 140}},
                             {"image", {{"sprite", "panel"}, {"color", rgba(world.Background)}}}},
                            {{"name", "Obstacle"},
                             {"pos", {0, 44}},
                             {"size", {100, 26}},
                             {"image", {{"sprite", "rounded_bar"}, {"color", rgba(world.Obstacles)}}}},
                            {{"name", "Name"},
                             {"anchor", {0.5, 0}},
                             {"pos", {0, 58}},
                             {"size", {240, 64}},
                             {"text",
                              {{"value", layout.WorldName(world.name())},
                               {"size", 40},
                               {"bold", true},
                               {"align", "center"},
                               {"color", "text"}}}}}}};
    tree.Build(element, view, viewPath);
    if (worn)
      tree.Build({{"name", "Worn"},
                  {"anchor", {0.5, 1}},
                  {"pos", {0, -28}},
                  {"size", {240, 40}},
                  {"text", {{"value", layout.wornWorldText}, {"size", 30}, {"align", "center"}, {"color", "muted"}}}},
                 *tree.Find(viewPath + "/" + world.name()), viewPath + "/" + world.name());
  }
  const int rows = (static_cast<int>(worlds.size()) + columns - 1) / columns;
  if (auto* rect = view.GetComponent<RectTransform>())
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                    padding.x + padding.y + rows * tile.y + std::max(0, rows - 1) * gap.y);
}

/// The customization page: its tab switcher, the scroll view shared by the two tabs, and the
/// palette tiles of the player tab.
void ConfigureCustomization(InterfaceTree& tree, const InterfaceFile& file) {
  GameObject* page = tree.Find(CustomizationPath);
  if (!page) return;
  const json& section = *file.customization;
  const auto layout = FieldJson::Read<TileLayout>(section, nullptr, "customization");
  const std::string content = std::string(CustomizationPath) + "/Card/Content";

  // The tab strip is authored in coarser units (a third of the canvas's by default), the units
  // in which the tabs' heights are given.
  if (GameObject* tabs = tree.Find(content + "/Tabs"))
    tabs->transform().SetLocalScale({layout.tabScale, layout.tabScale, 1});

  auto& ui = page->AddComponent<CustomizationUI>();
  if (GameObject* scroll = tree.Find(content + "/Scroll View")) {
    ui._ScrollView = &scroll->AddComponent<ScrollRect>();
    ui._ScrollView->movementType = ScrollRect::MovementType::Elastic;
  }
  FieldJson::Load(section, ui, &tree, "customization");
  ui._PlayerTabButton = tree.Get<Button>(content + "/Tabs/Player Tab");
  ui._PlayerTabText = tree.Get<Text>(content + "/Tabs/Player Tab/Label");
  ui._EnvironmentTabButton = tree.Get<Button>(content + "/Tabs/Environment Tab");
  ui._EnvironmentTabText = tree.Get<Text>(content + "/Tabs/Environment Tab/Label");
  ui._EnvironmentTabView = tree.Get<RectTransform>(content + "/Scroll View/Environment Tab View");
  const std::string worldsView = content + "/Scroll View/Environment Tab View";
  if (GameObject* view = tree.Find(worldsView)) BuildEnvironmentTiles(tree, layout, *view, worldsView);
  const std::string playerView = content + "/Scroll View/Player Tab View";
  if (GameObject* view = tree.Find(playerView)) {
    ui._PlayerTabView = view->GetComponent<RectTransform>();
    BuildPaletteTiles(tree, layout, *view, playerView);
  }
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
  for (const char* known :
       {"main", "hud", "play", "prompt", "spawn", "ad", "settings", "customization", "leaderboards"})
    if (name == known) return true;
  return false;
}

InterfaceScene BuildInterfaceScene(const std::string& contentFolder, const std::string& showPanel) {
  const json doc = ContentJson::ReadFile(contentFolder + "/interface.json");
  InterfaceScene made;
  GameObject& canvas = Ui::CreateCanvas("Interface");
  made.canvas = &canvas;

  InterfaceTree tree(doc);
  const auto file = FieldJson::Read<InterfaceFile>(doc, nullptr, "interface");
  for (const FieldJson::Section& element : file.elements) tree.Build(*element, canvas);
  tree.LinkMirrors();

  auto& manager = canvas.AddComponent<InterfaceManager>();
  made.manager = &manager;
  Configure(manager, tree, doc, file);
  ConfigureCustomization(tree, file);
  Bind(manager, tree);

  // The HUD's top corners sit where phones put notches and status bars.
  for (const char* path : {"HUD/Score Label", "HUD/Score", "HUD/Coin Icon", "HUD/Coins"})
    if (GameObject* o = tree.Find(path)) o->AddComponent<PhoneSpecificUI>();
  canvas.AddComponent<Screenshot>();
  auto& coach = canvas.AddComponent<NewcomerCoach>();
  coach._FlickLine = tree.Get<Text>("HUD/Coach Line");
  coach._RunLine = tree.Get<Text>("Spawn Menu/Card/Run Coach");

  made.indicatorContainer = tree.Find(IndicatorsPath);
  if (!made.indicatorContainer) made.indicatorContainer = &CreatePowerUpIndicatorContainer(canvas);

  if (!showPanel.empty() && showPanel != "main") canvas.AddComponent<PanelPreview>().Panel = showPanel;
  return made;
}
