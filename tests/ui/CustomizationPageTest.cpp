/*
 * Launches the authored interface afresh for each test and works the customization page by taps,
 * then compares tiles, tabs, coins and the player's colour with the palette records. A palette's
 * name is at once its record key, its tile's object name and the preferences key that marks it
 * bought, so one string leads a test through all three. Preferences must be filled before a
 * launch, because the bought and worn looks are read from them as the interface starts. Page taps
 * come after the page has faded in, since the hidden page takes none.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/NumberText.h"
#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "game/PlayerPalette.h"
#include "platform/Audio.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "ui/AuthoredInterface.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/CustomizationUI.h"
#include "ui/InterfaceManager.h"
#include "ui/PlayerPaletteUI.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Content = "Customization/Card/Content";
constexpr const char* PlayerView = "Customization/Card/Content/Scroll View/Player Tab View";
constexpr const char* EnvironmentView = "Customization/Card/Content/Scroll View/Environment Tab View";
constexpr const char* PlayerTab = "Customization/Card/Content/Tabs/Player Tab";
constexpr const char* EnvironmentTab = "Customization/Card/Content/Tabs/Environment Tab";

// Each tile hangs directly under the player view and carries its palette's name, so the name
// completes the path.
std::string TilePath(const std::string& palette) { return std::string(PlayerView) + "/" + palette; }

class CustomizationPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::Close();
    SetCurrentCulture(InvariantCulture());
  }
  void TearDown() override {
    // The interface goes before the preferences are closed, so it does not outlive the store it
    // was launched with.
    game.reset();
    Preferences::Close();
  }
  AuthoredInterface& Launch() {
    // Resetting first destroys the old interface before the next is built; assigning alone would
    // construct the new one while the old still lived.
    game.reset();
    game = std::make_unique<AuthoredInterface>();
    game->Frames(1);
    return *game;
  }
  /// Opens the page the way the player does and waits for its fade.
  void Open() {
    game->Tap("Main Menu/Customization Button");
    game->Frames(30);
    // A failed ASSERT leaves only this helper, so the calling test would carry on with a page that
    // is not fully shown.
    ASSERT_EQ(InterfaceManager::Customization()->FadeState(), FadeState::FadedIn);
  }
  PlayerPaletteUI& TileOf(const std::string& palette) { return game->Get<PlayerPaletteUI>(TilePath(palette)); }

  std::unique_ptr<AuthoredInterface> game;
};

TEST_F(CustomizationPage, OneTilePerPaletteInRowsOfThree) {
  Launch();
  const auto& palettes = PaletteRecords::PlayerPalettes();
  // Four palettes are the least that reach the row change: index 3 is the first with i % 3 == 0
  // after the skipped index 0.
  ASSERT_GE(palettes.size(), 4u);
  const GameObject& view = game->Find(PlayerView);
  ASSERT_EQ(view.children().size(), palettes.size());
  const Rect viewRect = view.GetComponent<RectTransform>()->screenRect();
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    const std::string& name = palettes[i]->name();
    SCOPED_TRACE(name);
    PlayerPaletteUI& tile = TileOf(name);
    // Compares addresses: the tile must refer to the record itself, not to an equal one.
    EXPECT_EQ(tile.Palette(), palettes[i].get());
    const Rect r = tile.gameObject().GetComponent<RectTransform>()->screenRect();
    EXPECT_GE(r.yMin, viewRect.yMin) << "the view holds every row";
    if (i == 0) continue;
    const Rect prev = TileOf(palettes[i - 1]->name()).gameObject().GetComponent<RectTransform>()->screenRect();
    // Index 3 is compared with index 2, the right-hand end of the row above, so it must lie both
    // lower and further left; index 4 is then compared with 3 as its neighbour. Screen y grows
    // upwards here.
    if (i % 3 == 0) {
      EXPECT_LT(r.yMax, prev.yMin) << "a new row starts below";
      EXPECT_LT(r.xMax, prev.xMin) << "back at the left";
    } else {
      EXPECT_FLOAT_EQ(r.yMin, prev.yMin) << "same row";
      EXPECT_GT(r.xMin, prev.xMax) << "to the right, not overlapping";
    }
  }
}

TEST_F(CustomizationPage, FirstLaunchShowsTheDefaultWornAndTheRestLocked) {
  Launch();
  for (const auto& p : PaletteRecords::PlayerPalettes()) {
    SCOPED_TRACE(p->name());
    PlayerPaletteUI& tile = TileOf(p->name());
    const std::string path = TilePath(p->name());
    // The default is the one look owned without a purchase, so each expectation below is this flag
    // or its opposite.
    const bool isDefault = p->name() == "DefaultPlayerPalette";
    EXPECT_EQ(tile.IsBought(), isDefault);
    EXPECT_EQ(tile.IsActivated(), isDefault);
    EXPECT_EQ(game->Get<Image>(path).enabled(), isDefault) << "the highlight";
    EXPECT_EQ(game->Find(path + "/Lock").activeSelf(), !isDefault);
    EXPECT_EQ(game->Find(path + "/Price Tag").activeSelf(), !isDefault);
    if (!isDefault) {
      EXPECT_EQ(game->Get<Text>(path + "/Price Tag/Price").text(), std::to_string(p->Price()));
    }
  }
  const PlayerPalette* worn = PaletteRecords::FindPlayerPalette("DefaultPlayerPalette");
  EXPECT_EQ(PlayerPaletteUI::Selected(), &TileOf("DefaultPlayerPalette"));
  EXPECT_EQ(GameManager::PlayerPalette(), worn);
  // The worn palette has to reach the player as well, not just the page's own selection.
  EXPECT_EQ(GameManager::Player()->BaseColor(), worn->SpriteColor());
}

TEST_F(CustomizationPage, TabsSwapTheScrollViewsContentAndTheirLooks) {
  Launch();
  auto& page = game->Get<CustomizationUI>("Customization");
  auto& scroll = game->Get<ScrollRect>(std::string(Content) + "/Scroll View");
  struct TabLook {
    const char* path;
    const char* view;
  };
  // Checks both tabs together, so a switch that lights the new tab but forgets to reset the old
  // one fails. The scroll view must also point at the shown view, or dragging would move the
  // hidden one.
  auto expectShown = [&](const TabLook& shown, const TabLook& other) {
    EXPECT_EQ(scroll.content(), &game->Get<RectTransform>(shown.view));
    EXPECT_TRUE(game->Find(shown.view).activeSelf());
    EXPECT_FALSE(game->Find(other.view).activeSelf());
    EXPECT_FALSE(game->Get<Button>(shown.path).interactable());
    EXPECT_TRUE(game->Get<Button>(other.path).interactable());
    EXPECT_EQ(game->Get<Image>(shown.path).color(), page._ActiveTabColor);
    EXPECT_EQ(game->Get<Image>(other.path).color(), page._InactiveTabColor);
    EXPECT_EQ(game->Get<Text>(std::string(shown.path) + "/Label").color(), Color::White());
    EXPECT_EQ(game->Get<Text>(std::string(other.path) + "/Label").color(), CustomizationUI::DisabledTextColor);
    EXPECT_FLOAT_EQ(game->Get<RectTransform>(shown.path).size().y, 50);
    EXPECT_FLOAT_EQ(game->Get<RectTransform>(other.path).size().y, 40);
  };
  const TabLook player{PlayerTab, PlayerView}, environment{EnvironmentTab, EnvironmentView};
  // Taken before any switch, as the reference for the check that tabs change height (50 shown, 40
  // not) and keep their width.
  const float width = game->Get<RectTransform>(PlayerTab).size().x;
  {
    SCOPED_TRACE("first frame");
    expectShown(player, environment);
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1);
  }
  Open();
  game->Tap(EnvironmentTab);
  {
    SCOPED_TRACE("environment");
    expectShown(environment, player);
    // The worlds tab shows a card for every world, named.
    for (const auto& world : PaletteRecords::EnvironmentPalettes())
      EXPECT_FALSE(game->Get<Text>(std::string(EnvironmentView) + "/" + world->name() + "/Name").text().empty())
          << world->name();
  }
  EXPECT_FALSE(Ui::Click(game->Find(EnvironmentTab))) << "the shown tab ignores taps";
  game->Tap(PlayerTab);
  {
    SCOPED_TRACE("player again");
    expectShown(player, environment);
    EXPECT_FLOAT_EQ(game->Get<RectTransform>(PlayerTab).size().x, width) << "only the height changes";
  }
  // Shown again, the worn tile's pulse starts over from the small size.
  const float scale = game->Find(TilePath("DefaultPlayerPalette") + "/Foreground").transform().localScale().x;
  // Read right after the tap back, while the restarted pulse is still near its small end; a pulse
  // that had simply run on could be at a larger size.
  EXPECT_LT(scale, 0.87f);
}

TEST_F(CustomizationPage, CoinsBuyALookThatIsStillWornAfterARelaunch) {
  // The process id keeps test runs going on at the same time out of each other's folder, and the
  // removal drops leftovers of an earlier process with the same id.
  const fs::path folder = fs::temp_directory_path() / ("flarewisp-looks-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  ASSERT_TRUE(Preferences::Open(folder.string()));
  const PlayerPalette* ember = nullptr;
  {
    Launch();
    ember = PaletteRecords::FindPlayerPalette("Ember");
    ASSERT_NE(ember, nullptr);
    // Pins the price, because the amounts 24 and 25 below are meant to fall just under it and
    // exactly on it.
    ASSERT_EQ(ember->Price(), 25);
    EXPECT_FALSE(Ui::Click(TileOf("Ember").gameObject())) << "the hidden page takes no taps";

    // One coin short: the tap must neither buy the look nor take coins.
    GameManager::SetCoins(24);
    Open();
    EXPECT_EQ(game->Get<Text>("Customization/Card/Coins").text(), "24");
    game->Tap(TilePath("Ember"));
    EXPECT_FALSE(TileOf("Ember").IsBought());
    EXPECT_EQ(GameManager::Coins(), 24);

    // Exactly the price is enough, and 25 - 25 leaves 0.
    GameManager::SetCoins(25);
    game->Tap(TilePath("Ember"));
    EXPECT_TRUE(TileOf("Ember").IsBought());
    EXPECT_TRUE(TileOf("Ember").IsActivated());
    EXPECT_FALSE(TileOf("DefaultPlayerPalette").IsActivated());
    EXPECT_EQ(GameManager::Coins(), 0);
    EXPECT_EQ(game->Get<Text>("Customization/Card/Coins").text(), "0");
    EXPECT_EQ(GameManager::PlayerPalette(), ember);
    // Buying writes two entries: a 1 under the palette's own name for owned, and that name under
    // "PlayerPalette" for worn.
    EXPECT_EQ(Preferences::GetInt("Ember", 0), 1);
    EXPECT_EQ(Preferences::GetString("PlayerPalette", ""), "Ember");

    game->Tap("Customization/Card/Close Button");
    game->Frames(30);
    EXPECT_EQ(InterfaceManager::Customization()->FadeState(), FadeState::FadedOut);
  }
  Preferences::Close();
  // Reopening the same folder makes the second launch depend on what was stored, not on values
  // still held in memory.
  ASSERT_TRUE(Preferences::Open(folder.string()));
  {
    Launch();
    // Looked up again after the relaunch instead of relying on the pointer from the first one.
    ember = PaletteRecords::FindPlayerPalette("Ember");
    EXPECT_TRUE(TileOf("Ember").IsBought());
    EXPECT_TRUE(TileOf("Ember").IsActivated());
    EXPECT_EQ(PlayerPaletteUI::Selected(), &TileOf("Ember"));
    // Wearing another look does not give up the default: it stays bought and is merely not
    // activated.
    EXPECT_TRUE(TileOf("DefaultPlayerPalette").IsBought());
    EXPECT_FALSE(TileOf("DefaultPlayerPalette").IsActivated());
    EXPECT_EQ(GameManager::PlayerPalette(), ember);
    EXPECT_EQ(GameManager::Player()->BaseColor(), ember->SpriteColor());
    EXPECT_EQ(GameManager::Coins(), 0);

    // Back to the default: a bought tile is worn without paying again.
    Open();
    // Coins are at 0 here, so a tile that charged again could not be put on.
    game->Tap(TilePath("DefaultPlayerPalette"));
    EXPECT_TRUE(TileOf("DefaultPlayerPalette").IsActivated());
    EXPECT_EQ(Preferences::GetString("PlayerPalette", ""), "DefaultPlayerPalette");
  }
  // Interface, then store, then folder: each is let go before the thing it rests on.
  game.reset();
  Preferences::Close();
  fs::remove_all(folder);
}

TEST_F(CustomizationPage, AStoredChoiceThatIsNoBoughtLookLeavesTheLightInTheDefault) {
  // Two ways for a stored name to fail: "Ember" exists but was never bought, and the other name
  // matches no palette.
  for (const char* stored : {"Ember", "Gone From The Content"}) {
    SCOPED_TRACE(stored);
    game.reset();
    Preferences::Close();
    // Has to be stored before Launch, which is when the choice is read.
    Preferences::SetString("PlayerPalette", stored);
    Launch();
    EXPECT_EQ(PlayerPaletteUI::Selected(), nullptr);
    for (const auto& p : PaletteRecords::PlayerPalettes()) EXPECT_FALSE(TileOf(p->name()).IsActivated()) << p->name();
    // No tile wears anything, but the light is never left without a look (it would be invisible).
    const PlayerPalette* fallback = PaletteRecords::FindPlayerPalette("DefaultPlayerPalette");
    EXPECT_EQ(GameManager::PlayerPalette(), fallback);
    EXPECT_EQ(GameManager::Player()->Sprite()->color, fallback->SpriteColor());
  }
}

TEST_F(CustomizationPage, LockedTilesShowTheLookTheySellDimmedBehindTheLock) {
  Launch();
  for (const auto& p : PaletteRecords::PlayerPalettes()) {
    if (p->name() == "DefaultPlayerPalette") continue;
    SCOPED_TRACE(p->name());
    // The Foreground image is the tile's preview; its sprite and colour come from the palette, and
    // only the opacity marks it as locked.
    const Image& preview = game->Get<Image>(TilePath(p->name()) + "/Foreground");
    EXPECT_EQ(preview.sprite, p->UISprite());
    EXPECT_FLOAT_EQ(preview.color().r, p->SpriteColor().r) << "its own colour";
    EXPECT_FLOAT_EQ(preview.color().g, p->SpriteColor().g);
    EXPECT_LT(preview.color().a, 0.7f) << "dimmed";
    EXPECT_GT(preview.color().a, 0.2f) << "but plainly there";
  }
}

TEST_F(CustomizationPage, ATapOnALookTooDearDoesNothingButTheTileStillShowsItsLockAndPrice) {
  Launch();
  GameManager::SetCoins(7);
  Open();
  const PlayerPalette& ember = *PaletteRecords::FindPlayerPalette("Ember");  // 25 coins
  ASSERT_EQ(ember.Price(), 25);
  const std::string path = TilePath("Ember");
  auto& rect = game->Get<RectTransform>(path);
  // A copy, so it keeps the resting position even if the tile's rect moves later.
  const Vector2 rest = rect.anchoredPosition;
  // Every label of the page, to see that none starts saying something.
  std::vector<std::pair<const Text*, std::string>> labels;
  // Walks the page with an explicit stack, without asking whether an object is active, so labels
  // that are hidden now are recorded too. Each entry pairs the label with a copy of its present
  // text.
  std::vector<GameObject*> open{&game->Find("Customization")};
  while (!open.empty()) {
    GameObject* o = open.back();
    open.pop_back();
    if (const Text* t = o->GetComponent<Text>()) labels.emplace_back(t, t->text());
    for (GameObject* child : o->children()) open.push_back(child);
  }
  int sounds = 0;
  // The observer refers to the local counter, so it is taken off again before the test ends.
  Audio::SetPlayObserver([&](const AudioClip&, float) { ++sounds; });

  game->Tap(path);
  // Checked frame by frame, because a shake that returns to its start would go unnoticed at the
  // end.
  for (int i = 0; i < 40; ++i) {
    game->Frames(1);
    EXPECT_EQ(rect.anchoredPosition.x, rest.x) << "no shake, frame " << i;
    EXPECT_EQ(rect.anchoredPosition.y, rest.y) << "no shake, frame " << i;
  }
  Audio::SetPlayObserver(nullptr);
  EXPECT_EQ(sounds, 0) << "no sound";
  EXPECT_EQ(GameManager::Coins(), 7) << "nothing bought";
  EXPECT_FALSE(TileOf("Ember").IsBought());
  for (const auto& [label, before] : labels) EXPECT_EQ(label->text(), before) << "no message";
  EXPECT_TRUE(game->Find(path + "/Lock").activeInHierarchy()) << "the lock still shows";
  EXPECT_TRUE(game->Find(path + "/Price Tag").activeInHierarchy()) << "and the price";
  EXPECT_EQ(game->Get<Text>(path + "/Price Tag/Price").text(), "25");

  // The refused tap must leave the tile usable: with the full price in hand, the same tap buys.
  GameManager::SetCoins(25);
  game->Tap(path);
  EXPECT_TRUE(TileOf("Ember").IsBought()) << "affordable: bought, as before";
}
}  // namespace
