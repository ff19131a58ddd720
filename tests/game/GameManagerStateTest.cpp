/*
 * Checks the values GameManager keeps for the whole game: what they are at start, what a change
 * sets off, what is saved, and how long they last. The setters share one rule that most tests here
 * probe by calling twice: an unchanged value does nothing, and a changed one is stored before its
 * event goes out. Several values live elsewhere, in the components or in Preferences, and are
 * checked there as well. The later tests work without the fixture because they cover the end of a
 * scene, plain palette records or settings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "player/Player.h"
#include "player/TouchInput.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"

namespace {

using Access = GameManagerTestAccess;

// Runs the first frame up front, so the tests start from a loaded game that is not being played
// yet.
class GameManagerState : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<GameTestScene>();
    scene->Frame();
  }
  std::unique_ptr<GameTestScene> scene;
};

TEST_F(GameManagerState, StartsAsAFreshProcess) {
  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  EXPECT_EQ(GameManager::Score(), 0.0f);
  EXPECT_EQ(GameManager::ScoreStage(), 1);
  EXPECT_EQ(GameManager::UpwardScoreMultiplier(), 1.0f);
  EXPECT_EQ(GameManager::DownwardScoreMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(GameManager::MaximumAllowedForceVector(), 0.6f);
  EXPECT_EQ(GameManager::CameraMovementSpeed(), 0.0f);
  EXPECT_EQ(GameManager::Instance(), scene->manager);
  EXPECT_EQ(GameManager::SoundSource(), scene->sound);
  EXPECT_EQ(GameManager::ViewCamera(), scene->camera);
  EXPECT_EQ(GameManager::EffectsVolume(), scene->volume);
  EXPECT_EQ(GameManager::TouchInput(), scene->touch);
  EXPECT_EQ(GameManager::ObstacleManager(), scene->obstacles);
  EXPECT_EQ(GameManager::Player(), scene->player);
  // The fallback passed here is 0, so reading 1 shows that start-up really saved the ownership of
  // the default palettes and that the value is not just a fallback.
  EXPECT_EQ(Preferences::GetInt("DefaultPlayerPalette", 0), 1);
  EXPECT_EQ(Preferences::GetInt("DefaultEnvironmentPalette", 0), 1);
}

// Each change adds 0.1 whichever way the balance goes, so spending coins brightens the light just
// as collecting does. The size of the change has no effect: 0 to 3 adds as much as 3 to 1.
TEST_F(GameManagerState, CoinsRaiseIntensityOnEveryChange) {
  struct Case {
    int coins;
    float intensity;
  };
  // From 1: up, unchanged, down (still a change), and the clamp at 1.5.
  scene->player->SetIntensity(1);
  const Case steps[] = {{3, 1.1f}, {3, 1.1f}, {1, 1.2f}, {2, 1.3f}, {5, 1.4f}, {6, 1.5f}, {7, 1.5f}};
  for (const Case& c : steps) {
    GameManager::SetCoins(c.coins);
    EXPECT_EQ(GameManager::Coins(), c.coins);
    EXPECT_NEAR(scene->player->Intensity(), c.intensity, 1e-5) << "coins " << c.coins;
    // A fallback of -1 is none of the values in the table, so a key that was not saved would show.
    EXPECT_EQ(Preferences::GetInt("Coins", -1), c.coins);
  }
}

// Saving and brightening hang on the same comparison. If an equal balance got through, repeating a
// call would give free intensity.
TEST_F(GameManagerState, UnchangedCoinsWriteNothing) {
  GameManager::SetCoins(4);
  std::vector<std::string> writes;
  // Installed after the first SetCoins, so the writes of that real change are not counted. The
  // observer holds references to locals and has to be removed before the test returns.
  Preferences::SetWriteObserver([&](const std::string& key, const std::string&) { writes.push_back(key); });
  float before = scene->player->Intensity();
  GameManager::SetCoins(4);
  Preferences::SetWriteObserver({});
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(scene->player->Intensity(), before);
}

// The balance has no floor at 0. A caller that must not overspend has to compare the price with
// the balance first.
TEST_F(GameManagerState, CoinsMayGoNegative) {
  GameManager::SetCoins(-5);
  EXPECT_EQ(GameManager::Coins(), -5);
  EXPECT_EQ(Preferences::GetInt("Coins", 0), -5);
}

// Starting at 0, the first call is a change and is saved; the second repeats 3 and must not reach
// Preferences.
TEST_F(GameManagerState, GamesPlayedPersistsOnChangeOnly) {
  GameManager::SetGamesPlayed(3);
  EXPECT_EQ(Preferences::GetInt("GamesPlayed", 0), 3);
  int writes = 0;
  Preferences::SetWriteObserver([&](const std::string&, const std::string&) { ++writes; });
  GameManager::SetGamesPlayed(3);
  Preferences::SetWriteObserver({});
  EXPECT_EQ(writes, 0);
}

// Two palettes with equal colours are still two palettes, because the pointers are compared. Five
// calls give three events: a, b and null. Null is a legal value that is announced like the others,
// so subscribers must be ready for it.
TEST_F(GameManagerState, PalettesAreComparedByIdentity) {
  PlayerPaletteDef same;
  same.spriteColor = {0.2f, 0.4f, 0.6f, 1};
  const PlayerPalette& a = PaletteRecords::AddPlayerPalette("A", same);
  const PlayerPalette& b = PaletteRecords::AddPlayerPalette("B", same);
  std::vector<const PlayerPalette*> raised;
  GameManager::OnPlayerPaletteChanged->Subscribe([&](const PlayerPalette* p) {
    // Subscribers read the new value.
    EXPECT_EQ(GameManager::PlayerPalette(), p);
    raised.push_back(p);
  });
  GameManager::SetPlayerPalette(&a);
  GameManager::SetPlayerPalette(&a);
  GameManager::SetPlayerPalette(&b);
  GameManager::SetPlayerPalette(nullptr);
  GameManager::SetPlayerPalette(nullptr);
  EXPECT_EQ(raised, (std::vector<const PlayerPalette*>{&a, &b, nullptr}));
  // A lookup by name gives back the same object that was added, and comparing by address depends
  // on that.
  EXPECT_EQ(PaletteRecords::FindPlayerPalette("B"), &b);
}

// The second call passes the same address and stays silent, so subscribers recolour once per real
// change.
TEST_F(GameManagerState, EnvironmentPaletteRaisesOnChange) {
  const EnvironmentPalette& e = PaletteRecords::AddEnvironmentPalette("DefaultEnvironmentPalette");
  int raised = 0;
  GameManager::OnEnvironmentPaletteChanged->Subscribe([&](const EnvironmentPalette* p) {
    EXPECT_EQ(p, &e);
    ++raised;
  });
  GameManager::SetEnvironmentPalette(&e);
  GameManager::SetEnvironmentPalette(&e);
  EXPECT_EQ(raised, 1);
}

// The state is set directly and not through Die, which shows that the death sound belongs to the
// change to Dead itself. The repeated Playing raises nothing.
TEST_F(GameManagerState, GameStateRaisesOnChangeAndDeathPlaysItsSound) {
  PlayedSounds sounds;
  std::vector<GameState> raised;
  GameManager::OnGameStateChanged->Subscribe([&](GameState s) { raised.push_back(s); });
  Access::SetGameState(GameState::Playing);
  Access::SetGameState(GameState::Playing);
  Access::SetGameState(GameState::Dead);
  EXPECT_EQ(raised, (std::vector<GameState>{GameState::Playing, GameState::Dead}));
  EXPECT_EQ(sounds.Count(scene->deathClip), 1);
}

// These switches keep no flags of their own. Setting one changes a component, and the getter reads
// that component back, so a change made directly on the component shows in the getter too.
TEST_F(GameManagerState, SwitchesDriveTheirComponents) {
  GameManager::SetEnableLowEffect(true);
  EXPECT_EQ(scene->volume->profile, scene->low);
  EXPECT_TRUE(GameManager::EnableLowEffect());
  GameManager::SetEnableLowEffect(false);
  EXPECT_EQ(scene->volume->profile, scene->high);
  EXPECT_FALSE(GameManager::EnableLowEffect());
  // Exactly the low profile: an equal copy is not it.
  scene->volume->profile = std::make_shared<PostProcessProfile>(*scene->low);
  EXPECT_FALSE(GameManager::EnableLowEffect());

  GameManager::SetEnableSounds(false);
  // Sounds and music switch separate players: turning one off leaves the other as it was.
  EXPECT_FALSE(scene->sound->enabled());
  EXPECT_FALSE(GameManager::EnableSounds());
  GameManager::SetEnableMusic(false);
  EXPECT_FALSE(scene->music->enabled());
  GameManager::SetEnableMusic(true);
  EXPECT_TRUE(GameManager::EnableMusic());
}

// The state still changes to Dead; the disabled player just keeps the effect from being played.
TEST_F(GameManagerState, DisabledSoundPlayerPlaysNoEffect) {
  PlayedSounds sounds;
  GameManager::SetEnableSounds(false);
  Access::SetGameState(GameState::Dead);
  EXPECT_EQ(sounds.Count(scene->deathClip), 0);
}

// Class-wide values are cleared at two moments: when a scene ends, and when a new engine is built.
// The second catches values set while no scene was running, which would otherwise leak into the
// next game or test.
TEST(GameManagerStatics, ClassWideStateLastsOneScene) {
  // Shared by both checks, so the end of a scene and the start of one are held to the same list.
  // The stage starts at 1 and the multiplier at 1, so zeroing everything would not pass.
  auto expectFresh = [] {
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Score(), 0.0f);
    EXPECT_EQ(GameManager::ScoreStage(), 1);
    EXPECT_EQ(GameManager::Coins(), 0);
    EXPECT_EQ(GameManager::UpwardScoreMultiplier(), 1.0f);
    EXPECT_FALSE(GameManager::OnPlayerPaletteChanged->HasSubscribers());
    EXPECT_FALSE(TouchInput::OnLaunched->HasSubscribers());
    EXPECT_EQ(ObstacleManager::NextY(), 0.0f);
    EXPECT_EQ(ScreenColliders::Size(), Vector2{});
  };
  {
    // Everything set in this block has to be gone once the closing brace destroys the scene,
    // including the subscriber, whose handler would otherwise outlive the scene it was made for.
    GameTestScene scene;
    scene.Frame();
    Access::SetScore(300);
    GameManager::SetCoins(9);
    GameManager::SetUpwardScoreMultiplier(3);
    TouchInput::OnLaunched->Subscribe([](Vector2, float) {});
    ObstacleManager::AddSpace(4);
  }
  SCOPED_TRACE("after the scene ended");
  expectFresh();
  // Class-wide state set with no scene running is gone once a new scene starts.
  GameManager::SetUpwardScoreMultiplier(5);
  TouchInput::OnLaunched->Subscribe([](Vector2, float) {});
  ObstacleManager::AddSpace(2);
  // A bare engine with no game objects is enough to clear the values, so Instance is still null in
  // the check that follows.
  Engine engine;
  SCOPED_TRACE("in a new scene");
  expectFresh();
}

// Records are plain objects that can be built without a scene. A palette with no sprites set
// returns null for them, so code that draws one must handle that.
TEST(PlayerPaletteRecord, FreshRecordHasTheDefaults) {
  PlayerPalette p("Fresh");
  EXPECT_EQ(p.name(), "Fresh");
  EXPECT_EQ(p.Price(), 25);
  EXPECT_EQ(p.SpriteColor(), Color::White());
  EXPECT_EQ(p.GuideColor(), Color::White());
  EXPECT_EQ(p.TailColor(), Color::White());
  EXPECT_EQ(p.PlayerSprite(), nullptr);
  EXPECT_EQ(p.UISprite(), nullptr);
  EnvironmentPalette e("Env");
  EXPECT_EQ(e.Background, Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(e.Obstacles, Color(0, 0, 0, 1));
}

}  // namespace

// The configured host may be a full address or a bare name. A full one keeps its scheme and port
// and loses a trailing slash, so the path does not start with two. A bare name, with or without a
// port, gets the plain http scheme in front.
TEST(GameManagerRatingURL, OpensTheGamesStorePageOnTheConfiguredHost) {
  struct Case {
    const char* host;  // nullptr: the default
    const char* url;
  } cases[] = {
      {nullptr, "https://127.0.0.1:8443/store/apps/details?id=com.quillforge.FlareWisp"},
      {"https://games.example:9443/", "https://games.example:9443/store/apps/details?id=com.quillforge.FlareWisp"},
      {"store.example", "http://store.example/store/apps/details?id=com.quillforge.FlareWisp"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/store/apps/details?id=com.quillforge.FlareWisp"},
  };
  for (const Case& c : cases) {
    // Settings are shared by the whole process. Resetting before each case keeps the previous host
    // out of the null case, and the reset after the loop does the same for later tests.
    Settings::ResetToDefaults();
    if (c.host) Settings::Set(Settings::StoreHost, c.host);
    EXPECT_EQ(GameManager::RatingURL(), c.url) << (c.host ? c.host : "default");
  }
  Settings::ResetToDefaults();
}
