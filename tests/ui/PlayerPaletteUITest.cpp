/*
 * Drives the palette shop's tiles through buying, choosing, hiding and tear-down, and checks that
 * each tile's look, the player's colour, the coins and the stored preferences agree. A test first
 * sets preferences, then calls Start, which builds one tile per palette and runs the frame in
 * which the tiles read them; values set later would miss that reading. Clicks then go through the
 * tile's button. The selected tile is static state shared by all tiles, and its picture pulses in
 * size while it is worn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "core/NumberText.h"
#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "game/PlayerPalette.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "support/GameTestScene.h"
#include "ui/PlayerPaletteUI.h"

namespace {

/// A tile as the authored page makes one: highlight image, button, picture, price in a
/// container, lock.
struct Tile {
  PlayerPaletteUI* ui = nullptr;
  Image* highlight = nullptr;
  Image* foreground = nullptr;
  GameObject* priceTag = nullptr;
  Text* price = nullptr;
  GameObject* lock = nullptr;

  // Reads x alone; the pulse test checks that the three axes stay equal.
  float scale() const { return foreground->transform().localScale().x; }
};

const SpriteRef& AuthoredPicture() {
  // Kept static so that every tile and every comparison uses the same sprite reference.
  static SpriteRef s = ContentLibrary::Sprite("dot");
  return s;
}
// Differs from all three palette colours, so a tile painted by its palette can be told from an
// untouched one.
constexpr Color AuthoredTint{0.5f, 0.5f, 0.5f, 0.3f};

Tile MakeTile(GameObject& canvas, const PlayerPalette& palette) {
  Tile t;
  GameObject& o = Ui::CreateElement(palette.name(), &canvas);
  t.highlight = &o.AddComponent<Image>();
  o.AddComponent<Button>();
  GameObject& picture = Ui::CreateElement("Foreground", &o);
  t.foreground = &picture.AddComponent<Image>();
  t.foreground->sprite = AuthoredPicture();
  t.foreground->SetColor(AuthoredTint);
  t.priceTag = &Ui::CreateElement("Price Tag", &o);
  t.price = &Ui::CreateElement("Price", t.priceTag).AddComponent<Text>();
  t.lock = &Ui::CreateElement("Lock", &o);
  // The image and button are already on the object, and the references below are filled in before
  // any frame runs, in time for the tile's first reading of them.
  t.ui = &o.AddComponent<PlayerPaletteUI>();
  t.ui->_Palette = &palette;
  t.ui->_Foreground = t.foreground;
  t.ui->_Price = t.price;
  t.ui->_UnboughtMark = t.lock;
  return t;
}

PlayerPaletteDef Def(int price, Color color) {
  PlayerPaletteDef d;
  d.price = price;
  d.spriteColor = color;
  d.uiSprite = ContentLibrary::Sprite("glow_disc");
  d.playerSprite = d.uiSprite;
  return d;
}

/// The game scene with three palettes and their tiles; preferences are set before the first
/// frame, when the tiles read them.
class PaletteTiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Price texts depend on the culture, which is global, so it is fixed before any tile writes
    // one.
    SetCurrentCulture(InvariantCulture());
    scene = std::make_unique<GameTestScene>();
    // The addresses are kept while more palettes are added, so AddPlayerPalette must not move the
    // earlier ones.
    defaultPalette = &PaletteRecords::AddPlayerPalette("DefaultPlayerPalette", Def(0, {1, 0.9f, 0.7f, 1}));
    ember = &PaletteRecords::AddPlayerPalette("Ember", Def(25, {1, 0.4f, 0.1f, 1}));
    frost = &PaletteRecords::AddPlayerPalette("Frost", Def(1200, {0.5f, 0.8f, 1, 1}));
    canvas = &Ui::CreateCanvas("Page");
  }
  // The scene is declared first and would otherwise be destroyed last, after the tiles and the
  // event counter.
  void TearDown() override { scene.reset(); }

  /// Builds the tiles and runs the first frame.
  void Start(double dt = 1.0 / 60) {
    tiles = {MakeTile(*canvas, *defaultPalette), MakeTile(*canvas, *ember), MakeTile(*canvas, *frost)};
    scene->Frame(dt);
  }
  // Returns a reference into the tiles vector, which the next Start replaces, so it must be
  // fetched again after that. An unknown palette throws, which fails the test.
  Tile& Of(const PlayerPalette* p) {
    for (Tile& t : tiles)
      if (t.ui->Palette() == p) return t;
    throw std::runtime_error("no tile");
  }
  int PaletteEvents() const { return paletteEvents; }
  void CountPaletteEvents() {
    paletteEvents = 0;
    // Subscribing after Start leaves the initial selection out of the count. A second call on the
    // same scene would count each event twice.
    GameManager::OnPlayerPaletteChanged->Subscribe([this](const PlayerPalette*) { ++paletteEvents; });
  }

  std::unique_ptr<GameTestScene> scene;
  const PlayerPalette* defaultPalette = nullptr;
  const PlayerPalette* ember = nullptr;
  const PlayerPalette* frost = nullptr;
  GameObject* canvas = nullptr;
  std::vector<Tile> tiles;
  int paletteEvents = 0;
};

// A bought tile shows its palette's own picture and colour, with neither price nor lock.
void ExpectBoughtLook(const Tile& t) {
  const PlayerPalette& p = *t.ui->Palette();
  EXPECT_TRUE(t.ui->IsBought()) << p.name();
  EXPECT_EQ(t.foreground->sprite, p.UISprite()) << p.name();
  EXPECT_EQ(t.foreground->color(), p.SpriteColor()) << p.name();
  EXPECT_FALSE(t.priceTag->activeSelf()) << p.name();
  EXPECT_FALSE(t.lock->activeSelf()) << p.name();
}

// An unbought tile keeps the picture and tint it was authored with, and can be neither worn nor
// highlighted.
void ExpectUnboughtLook(const Tile& t, const std::string& price) {
  const std::string& name = t.ui->Palette()->name();
  EXPECT_FALSE(t.ui->IsBought()) << name;
  EXPECT_FALSE(t.ui->IsActivated()) << name;
  EXPECT_FALSE(t.highlight->enabled()) << name;
  EXPECT_EQ(t.foreground->sprite, AuthoredPicture()) << name;
  EXPECT_EQ(t.foreground->color(), AuthoredTint) << name;
  EXPECT_TRUE(t.priceTag->activeSelf()) << name;
  EXPECT_TRUE(t.lock->activeSelf()) << name;
  EXPECT_EQ(t.price->text(), price) << name;
}

TEST_F(PaletteTiles, FirstLaunchWearsOnlyTheDefault) {
  Start();
  Tile& worn = Of(defaultPalette);
  ExpectBoughtLook(worn);
  EXPECT_TRUE(worn.ui->IsActivated());
  EXPECT_TRUE(worn.highlight->enabled());
  EXPECT_EQ(PlayerPaletteUI::Selected(), worn.ui);
  EXPECT_EQ(worn.ui->TileImage(), worn.highlight);
  EXPECT_EQ(worn.ui->TileButton(), worn.highlight->gameObject().GetComponent<Button>());
  EXPECT_EQ(GameManager::PlayerPalette(), defaultPalette);
  EXPECT_EQ(scene->player->BaseColor(), defaultPalette->SpriteColor());
  // With no stored choice, the first launch picks the default palette and also writes it down.
  EXPECT_EQ(Preferences::GetString("PlayerPalette", ""), "DefaultPlayerPalette");
  // Prices are plain whole numbers, without digit grouping.
  ExpectUnboughtLook(Of(ember), "25");
  ExpectUnboughtLook(Of(frost), "1200");
}

TEST_F(PaletteTiles, BuyingNeedsThePriceAndSpendsIt) {
  const struct {
    int coins;
    bool bought;
    // Ember costs 25: 24 coins fall one short and stay untouched, 25 are just enough and leave 0,
    // and 100 leave 75.
    int coinsAfter;
  } cases[] = {{0, false, 0}, {24, false, 24}, {25, true, 0}, {100, true, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coins);
    // The old scene must be gone before SetUp builds the next. Assigning over it would construct
    // the new scene while the old one was still alive.
    scene.reset();
    SetUp();
    Preferences::SetInt("Coins", c.coins);
    Start();
    ASSERT_EQ(GameManager::Coins(), c.coins);
    CountPaletteEvents();
    Tile& t = Of(ember);
    // The button answers even when the coins do not suffice, so the click's result says nothing
    // about the purchase.
    EXPECT_TRUE(Ui::Click(t.highlight->gameObject()));
    EXPECT_EQ(GameManager::Coins(), c.coinsAfter);
    // The fallback of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(Preferences::GetInt("Coins", -1), c.coinsAfter);
    EXPECT_EQ(t.ui->IsBought(), c.bought);
    EXPECT_EQ(t.ui->IsActivated(), c.bought);
    EXPECT_EQ(Preferences::GetInt("Ember", 0), c.bought ? 1 : 0);
    EXPECT_EQ(Preferences::GetString("PlayerPalette", ""), c.bought ? "Ember" : "DefaultPlayerPalette");
    EXPECT_EQ(GameManager::PlayerPalette(), c.bought ? ember : defaultPalette);
    EXPECT_EQ(PaletteEvents(), c.bought ? 1 : 0);
    EXPECT_EQ(PlayerPaletteUI::Selected(), c.bought ? t.ui : Of(defaultPalette).ui);
    if (c.bought) {
      ExpectBoughtLook(t);
      EXPECT_TRUE(t.highlight->enabled());
      EXPECT_FALSE(Of(defaultPalette).ui->IsActivated());
      EXPECT_EQ(scene->player->BaseColor(), ember->SpriteColor());
    } else {
      ExpectUnboughtLook(t, "25");
    }
  }
}

TEST_F(PaletteTiles, ClickingTheWornTileDoesNothing) {
  Preferences::SetInt("Coins", 30);
  Start();
  CountPaletteEvents();
  Tile& worn = Of(defaultPalette);
  scene->Frame();
  const float before = worn.scale();
  EXPECT_TRUE(Ui::Click(worn.highlight->gameObject()));
  // A restarted pulse would jump back to its small size here.
  EXPECT_EQ(worn.scale(), before) << "the pulse goes on where it was";
  EXPECT_TRUE(worn.ui->IsActivated());
  EXPECT_EQ(PlayerPaletteUI::Selected(), worn.ui);
  EXPECT_EQ(GameManager::Coins(), 30);
  EXPECT_EQ(PaletteEvents(), 0);
  scene->Frame();
  EXPECT_GT(worn.scale(), before);
}

TEST_F(PaletteTiles, ChoosingAnotherBoughtTileMovesTheHighlightAndThePulse) {
  Preferences::SetInt("Ember", 1);
  Start();
  Tile& old = Of(defaultPalette);
  Tile& chosen = Of(ember);
  ExpectBoughtLook(chosen);
  EXPECT_FALSE(chosen.ui->IsActivated()) << "bought, but not the stored choice";
  for (int i = 0; i < 10; ++i) scene->Frame();
  // Makes sure the old tile is mid-pulse, so that its return to full size below is a real change.
  ASSERT_LT(old.scale(), 1.0f);

  EXPECT_TRUE(Ui::Click(chosen.highlight->gameObject()));
  EXPECT_EQ(PlayerPaletteUI::Selected(), chosen.ui);
  EXPECT_TRUE(chosen.ui->IsActivated());
  EXPECT_TRUE(chosen.highlight->enabled());
  EXPECT_FALSE(old.ui->IsActivated());
  EXPECT_FALSE(old.highlight->enabled());
  EXPECT_EQ(old.foreground->transform().localScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(GameManager::PlayerPalette(), ember);
  EXPECT_EQ(Preferences::GetString("PlayerPalette", ""), "Ember");

  std::vector<float> scales;
  for (int i = 0; i < 30; ++i) {
    scene->Frame();
    scales.push_back(chosen.scale());
    EXPECT_EQ(old.scale(), 1.0f) << "the old tile's pulse has stopped";
  }
  EXPECT_NE(scales.front(), scales.back());
  for (float s : scales) {
    EXPECT_GE(s, PlayerPaletteUI::DollyMinimumScale);
    EXPECT_LE(s, 1.0f);
  }
}

TEST_F(PaletteTiles, OnlyAStoredOneCountsAsBought) {
  const struct {
    int stored;
    bool bought;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}, {11, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    scene.reset();
    SetUp();
    Preferences::SetInt("Ember", c.stored);
    Preferences::SetString("PlayerPalette", "Ember");
    Start();
    Tile& t = Of(ember);
    EXPECT_EQ(t.ui->IsBought(), c.bought);
    EXPECT_EQ(t.ui->IsActivated(), c.bought);
    EXPECT_EQ(PlayerPaletteUI::Selected(), c.bought ? t.ui : nullptr);
    // An unbought stored choice leaves the game with no palette; it does not fall back to the
    // default.
    EXPECT_EQ(GameManager::PlayerPalette(), c.bought ? ember : nullptr);
    if (!c.bought) ExpectUnboughtLook(t, "25");
  }
}

TEST_F(PaletteTiles, AStoredChoiceThatIsNoBoughtPaletteSelectsNoTile) {
  // Ember exists but is not bought, while Nobody matches no palette.
  for (const char* stored : {"Ember", "Nobody", ""}) {
    SCOPED_TRACE(stored);
    scene.reset();
    SetUp();
    Preferences::SetString("PlayerPalette", stored);
    Start();
    EXPECT_EQ(PlayerPaletteUI::Selected(), nullptr);
    for (const Tile& t : tiles) {
      EXPECT_FALSE(t.ui->IsActivated()) << t.ui->Palette()->name();
      EXPECT_FALSE(t.highlight->enabled()) << t.ui->Palette()->name();
    }
    EXPECT_EQ(GameManager::PlayerPalette(), nullptr);
    // The fallback matches none of the stored values, so a deleted entry would fail too.
    EXPECT_EQ(Preferences::GetString("PlayerPalette", "?"), stored) << "the choice is rewritten only by a choice";
    EXPECT_TRUE(Of(defaultPalette).ui->IsBought());
  }
}

TEST_F(PaletteTiles, ThePulseSwingsBetween85And100PercentOncePerSecond) {
  const double dt = 0.05;
  Start(dt);
  Tile& worn = Of(defaultPalette);
  // The first step ran inside the first frame: one step up from the small size.
  EXPECT_FLOAT_EQ(worn.scale(), Math::Lerp(0.85f, 1, 2 * static_cast<float>(dt)));
  std::vector<float> scales;
  // Forty frames of 0.05 s are 2 s, room for two swings up and two down. Each frame moves the
  // blend by 0.1, so the scale goes 0.865, 0.88 and so on up to 1.
  for (int i = 0; i < 40; ++i) {
    scene->Frame(dt);
    scales.push_back(worn.scale());
  }
  // Each swing takes 10 frames of 0.05 s at rate 2; the ends are reached exactly.
  int tops = 0, bottoms = 0;
  for (float s : scales) {
    EXPECT_GE(s, 0.85f);
    EXPECT_LE(s, 1.0f);
    // Adds one for each frame that sits exactly on an end of the swing.
    tops += s == 1.0f;
    bottoms += s == 0.85f;
  }
  EXPECT_GE(tops, 2);
  EXPECT_GE(bottoms, 1);
  const Vector3 s = worn.foreground->transform().localScale();
  EXPECT_EQ(s.x, s.y);
  EXPECT_EQ(s.y, s.z);
}

TEST_F(PaletteTiles, HidingAndShowingTheWornTileRestartsItsPulseFromTheSmallSize) {
  const double dt = 0.05;
  Start(dt);
  Tile& worn = Of(defaultPalette);
  GameObject& o = worn.ui->gameObject();
  // Near the top of the first swing.
  for (int i = 0; i < 7; ++i) scene->Frame(dt);
  const float shownScale = worn.scale();
  // Start made the first step and the loop seven more, so the blend is 0.8 and the scale 0.85 +
  // 0.15 * 0.8 = 0.97.
  ASSERT_GT(shownScale, 0.95f);

  o.SetActive(false);
  for (int i = 0; i < 5; ++i) scene->Frame(dt);
  EXPECT_EQ(worn.scale(), shownScale) << "hidden: no pulse runs";

  o.SetActive(true);
  // Read with no frame in between: showing the tile takes the first step at once, giving 0.865.
  // The next frame gives 0.88.
  EXPECT_FLOAT_EQ(worn.scale(), Math::Lerp(0.85f, 1, 2 * static_cast<float>(dt)));
  EXPECT_TRUE(worn.ui->IsActivated());
  scene->Frame(dt);
  EXPECT_FLOAT_EQ(worn.scale(), Math::Lerp(0.85f, 1, 4 * static_cast<float>(dt))) << "one pulse, not two";

  // A tile that is not worn starts nothing when shown.
  Tile& other = Of(ember);
  other.ui->gameObject().SetActive(false);
  other.ui->gameObject().SetActive(true);
  scene->Frame(dt);
  EXPECT_EQ(other.scale(), 1.0f);
}

TEST_F(PaletteTiles, ATornDownSceneLeavesNoTileSelected) {
  Start();
  ASSERT_NE(PlayerPaletteUI::Selected(), nullptr);
  // The selected tile is a static pointer that outlives the scene, so it must be cleared or it
  // would point to a destroyed tile.
  scene.reset();
  EXPECT_EQ(PlayerPaletteUI::Selected(), nullptr);
}

}  // namespace
