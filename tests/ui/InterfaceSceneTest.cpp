/*
 * Builds the whole authored interface and checks what a player meets in it: which panels start
 * shown, whether labels agree, how large the controls are, and how a run leads from the main menu
 * through the HUD to the spawn menu and back. Each test makes its own AuthoredInterface, finds
 * objects by slash-separated path and, where time matters, steps it with Frames. Fades and game
 * state advance with those frames, so checks on a changed screen come after enough of them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/GameManager.h"
#include "platform/Input.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "ui/AuthoredInterface.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace fs = std::filesystem;

namespace {

class AuthoredScreens : public ::testing::Test {
 protected:
  // The preference store is reached through static calls and outlives a test. Closing it on both
  // sides keeps a test from starting with, or leaving behind, an open store.
  void SetUp() override { Preferences::Close(); }
  void TearDown() override { Preferences::Close(); }
};

TEST_F(AuthoredScreens, OnlyTheMainMenuStartsShown) {
  AuthoredInterface game;
  const struct {
    const char* path;
    bool shown;
  } panels[] = {{"Main Menu", true}, {"HUD", false},           {"Spawn Menu", false},  {"Ad Window", false},
                {"Settings", false}, {"Customization", false}, {"Leaderboards", false}};
  for (const auto& p : panels) {
    auto& panel = game.Get<CanvasGroupHelper>(p.path);
    auto& group = game.Get<CanvasGroup>(p.path);
    EXPECT_EQ(panel.FadeState(), p.shown ? FadeState::FadedIn : FadeState::FadedOut) << p.path;
    // Alpha alone is not enough: an invisible panel that still blocks raycasts would swallow
    // touches meant for the screen below it.
    EXPECT_EQ(group.alpha(), p.shown ? 1.0f : 0.0f) << p.path;
    EXPECT_EQ(group.interactable, p.shown) << p.path;
    EXPECT_EQ(group.blocksRaycasts, p.shown) << p.path;
  }
  EXPECT_FALSE(game.Find("HUD/New High Score").activeSelf());
  EXPECT_EQ(InterfaceManager::MainMenu(), &game.Get<CanvasGroupHelper>("Main Menu"));
  EXPECT_EQ(InterfaceManager::HUD(), &game.Get<CanvasGroupHelper>("HUD"));
  EXPECT_EQ(InterfaceManager::SpawnMenu(), &game.Get<CanvasGroupHelper>("Spawn Menu"));
}

TEST_F(AuthoredScreens, EachPageHasOneNameOnItsButtonsOffersAndTitle) {
  AuthoredInterface game;
  // The heading is the reference for its callers. Text is compared with text, not with a literal,
  // so a page may be renamed as long as every label here changes with it.
  const struct {
    const char* title;
    std::vector<const char*> callers;
  } pages[] = {
      {"Leaderboards/Card/Heading",
       {"Main Menu/Leaderboards Button/Label", "Spawn Menu/Card/Leaderboards Offer/Label"}},
      {"Customization/Card/Heading", {"Main Menu/Customization Button/Label", "Spawn Menu/Card/Customize Offer/Label"}},
      {"Settings/Card/Heading", {"Main Menu/Settings Button/Label"}},
  };
  for (const auto& page : pages) {
    const std::string name = game.Get<Text>(page.title).text();
    for (const char* caller : page.callers) EXPECT_EQ(game.Get<Text>(caller).text(), name) << caller;
  }
}

TEST_F(AuthoredScreens, TheSettingsCardEndsSoonAfterItsLastRow) {
  AuthoredInterface game;
  const float k = Canvas::ScaleFactor();
  const Rect card = game.Get<RectTransform>("Settings/Card").screenRect();
  const Rect last = game.Get<RectTransform>("Settings/Card/Low Effects Row").screenRect();
  const Rect heading = game.Get<RectTransform>("Settings/Card/Heading").screenRect();
  const Rect first = game.Get<RectTransform>("Settings/Card/Music Row").screenRect();
  // Y grows upwards, so yMin is a bottom edge. Dividing by the scale factor turns pixels into
  // reference units and keeps the limits valid at any resolution: at a factor of 0.5, a 40-pixel
  // gap counts as 80 units.
  const float below = (last.yMin - card.yMin) / k, between = (heading.yMin - first.yMax) / k;
  EXPECT_GT(below, 20);
  EXPECT_LT(below, 150) << "no empty tail";
  EXPECT_LT(below, between + 100) << "about as much room below the rows as above them";
}

TEST_F(AuthoredScreens, TheShaftsIndicatorsLiveInTheHud) {
  AuthoredInterface game;
  GameObject& row = game.Find("HUD/Power-Up Indicators");
  // Without this check the loop would pass on a row with no indicators.
  EXPECT_FALSE(row.children().empty());
  for (const GameObject* indicator : row.children()) EXPECT_NE(indicator->GetComponent<Image>(), nullptr);
}

TEST_F(AuthoredScreens, AHiddenScreensButtonsDoNotAnswer) {
  AuthoredInterface game;
  game.Frames(1);
  EXPECT_FALSE(Ui::Click(game.Find("Spawn Menu/Card/Restart Button")));
  EXPECT_FALSE(Ui::Click(game.Find("Ad Window/Card/Watch Ad Button")));
  EXPECT_FALSE(Ui::Click(game.Find("Settings/Card/Close Button")));
  // The same call succeeds on a shown screen, so the refusals above come from hiding and not from
  // a click that fails everywhere.
  EXPECT_TRUE(Ui::Click(game.Find("Main Menu/Settings Button")));
}

struct ScreenSize {
  int w, h;
};

class AuthoredLayout : public AuthoredScreens, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(AuthoredLayout, EveryControlIsThumbSizedAndOnScreen) {
  AuthoredInterface game(GetParam().w, GetParam().h);
  game.Frames(1);
  // About 9 mm on a phone whose 1080-pixel-wide screen is 65 mm across.
  const float minimum = 110 * Canvas::ScaleFactor() * 0.999f;  // float noise of the layout
  std::vector<Selectable*> controls;
  std::vector<GameObject*> stack = {game.canvas};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    // One vector is passed for every object, so the walk relies on GetComponents appending. If it
    // replaced the contents, only the last object's controls would remain.
    o->GetComponents(controls);
    for (GameObject* c : o->children()) stack.push_back(c);
  }
  // A floor on the count, since a walk that found few controls would pass the checks below almost
  // unseen.
  ASSERT_GE(controls.size(), 14u);
  for (Selectable* s : controls) {
    // Panels are not filtered by visibility, so hidden pages are measured too. At a scale factor
    // of 0.5 the minimum is 110 * 0.5 * 0.999 = 54.945 pixels.
    const Rect r = s->gameObject().GetComponent<RectTransform>()->screenRect();
    EXPECT_GE(r.width(), minimum) << s->gameObject().name();
    EXPECT_GE(r.height(), minimum) << s->gameObject().name();
    EXPECT_GE(r.xMin, 0) << s->gameObject().name();
    EXPECT_GE(r.yMin, 0) << s->gameObject().name();
    EXPECT_LE(r.xMax, GetParam().w) << s->gameObject().name();
    EXPECT_LE(r.yMax, GetParam().h) << s->gameObject().name();
  }
}

// The first two sizes share the 9:16 shape at different scales; the others are a taller 9:20 and a
// wider 3:4.
INSTANTIATE_TEST_SUITE_P(Screens, AuthoredLayout,
                         ::testing::Values(ScreenSize{1080, 1920}, ScreenSize{540, 960}, ScreenSize{1080, 2400},
                                           ScreenSize{1536, 2048}));

TEST_F(AuthoredScreens, AWholeRunFromTheMainMenuBackToIt) {
  AuthoredInterface game;
  game.Frames(2);
  CanvasGroupHelper& menu = *InterfaceManager::MainMenu();
  CanvasGroupHelper& hud = *InterfaceManager::HUD();
  CanvasGroupHelper& spawn = *InterfaceManager::SpawnMenu();

  // A swipe down the screen aims the light up; the HUD replaces the main menu while it is held.
  Input::FeedDown(0, {540, 1100});
  game.Frames(1);
  // Seven moves, from 1060 down to 820, each with its own frame, end the drag 280 pixels from
  // where it was pressed.
  for (int y = 1060; y >= 800; y -= 40) {
    Input::FeedMove(0, {540, static_cast<float>(y)});
    game.Frames(1);
  }
  game.Frames(20);
  EXPECT_EQ(hud.FadeState(), FadeState::FadedIn);
  EXPECT_EQ(menu.FadeState(), FadeState::FadedOut);
  // The run begins on release; until then the finger only aims.
  Input::FeedUp(0);
  game.Frames(1);
  ASSERT_EQ(GameManager::GameState(), GameState::Playing);

  // Untouched, the light falls behind the climbing camera and the run ends.
  for (int i = 0; i < 60 * 30 && GameManager::GameState() != GameState::Dead; ++i) game.Frames(1);
  // The wait is capped at 1800 frames, so a run that does not end fails here instead of hanging
  // the test.
  ASSERT_EQ(GameManager::GameState(), GameState::Dead);
  game.Frames(40);
  EXPECT_EQ(spawn.FadeState(), FadeState::FadedIn);
  EXPECT_EQ(game.Get<Text>("Spawn Menu/Card/Score").text(), game.Get<Text>("HUD/Score").text());
  EXPECT_FALSE(game.Get<Text>("Spawn Menu/Card/Game Hint").text().empty());

  game.Tap("Spawn Menu/Card/Restart Button");
  game.Frames(40);
  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  EXPECT_EQ(menu.FadeState(), FadeState::FadedIn);
  EXPECT_EQ(hud.FadeState(), FadeState::FadedOut);
  EXPECT_EQ(spawn.FadeState(), FadeState::FadedOut);
  EXPECT_EQ(game.Get<Text>("HUD/Score").text(), "0");
  EXPECT_EQ(game.Get<Text>("Main Menu/Best").text(), game.Get<Text>("Spawn Menu/Card/Best").text());
}

TEST_F(AuthoredScreens, SettingsPersistAcrossLaunches) {
  // The process id keeps test processes running side by side out of each other's folder. Ids are
  // reused, so leftovers are removed first.
  const fs::path folder = fs::temp_directory_path() / ("flarewisp-settings-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  ASSERT_TRUE(Preferences::Open(folder.string()));
  {
    // The scope destroys this interface before the store is closed and reopened, so the second one
    // starts from what the folder kept.
    AuthoredInterface first;
    first.Frames(1);
    EXPECT_FALSE(GameManager::EnableLowEffect());
    InterfaceManager::ToSettingsPage();
    // The page needs time to fade in, because buttons on a hidden screen do not answer.
    first.Frames(30);
    first.Tap("Settings/Card/Low Effects Row/Switch");
    first.Tap("Settings/Card/Music Row/Switch");
  }
  Preferences::Close();
  ASSERT_TRUE(Preferences::Open(folder.string()));
  {
    AuthoredInterface second;
    second.Frames(1);
    EXPECT_TRUE(GameManager::EnableLowEffect());
    EXPECT_FALSE(GameManager::EnableMusic());
    // Sounds were left alone, which shows that flipping one switch does not change another's
    // setting.
    EXPECT_TRUE(GameManager::EnableSounds());
    EXPECT_TRUE(second.Get<Toggle>("Settings/Card/Low Effects Row/Switch").isOn());
    EXPECT_EQ(second.Get<Image>("Settings/Card/Low Effects Row/Switch").sprite->name, "switch_on");
    EXPECT_EQ(second.Get<Image>("Settings/Card/Music Row/Switch").sprite->name, "switch_off");
  }
  Preferences::Close();
  fs::remove_all(folder);
}

}  // namespace
