// The keys on the authored interface: Esc closes each page through its close button, on the
// main menu it asks before quitting, and M switches the music as the settings switch does.
#include <gtest/gtest.h>

#include "engine/services/QuitDialog.h"
#include "engine/ui/KeyCommands.h"
#include "game/GameManager.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
#include "ui/AuthoredInterface.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {

// Drives key commands through a freshly built interface, with preferences closed before and after
// each test so that a switched setting cannot reach the next one.
class AuthoredKeys : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::Close(); }
  void TearDown() override { Preferences::Close(); }
  // A queued command takes effect during the frame that follows, so one frame is enough to see its
  // result.
  void Key(AuthoredInterface& game, const char* command) {
    KeyCommands::Get().Queue(command);
    game.Frames(1);
  }
  // A dialog that does not exist counts as not showing.
  static bool QuitShowing() {
    const QuitDialog* q = KeyCommands::Get().quitDialog();
    return q && q->isShowing();
  }
};

TEST_F(AuthoredKeys, EscClosesTheOpenPageAsItsCloseButtonDoes) {
  AuthoredInterface game;
  game.Frames(2);
  for (const MenuPage& p : kMenuPages) {
    auto& panel = game.Get<CanvasGroupHelper>(p.page);
    game.Tap(p.button);
    // Thirty frames at 1/60 s give the page half a second to finish fading in.
    game.Frames(30);
    ASSERT_EQ(panel.FadeState(), FadeState::FadedIn) << p.page;
    Key(game, "back");
    // Checked one frame after the key, while the fade is still under way; the closing has begun
    // but not ended.
    EXPECT_EQ(panel.FadeState(), FadeState::FadingOut) << p.page;
    game.Frames(30);
    EXPECT_EQ(panel.FadeState(), FadeState::FadedOut) << p.page;
    EXPECT_FALSE(QuitShowing()) << p.page;
    EXPECT_EQ(InterfaceManager::MainMenu()->FadeState(), FadeState::FadedIn);
  }
}

TEST_F(AuthoredKeys, EscOnTheMainMenuAsksBeforeQuitting) {
  AuthoredInterface game;
  game.Frames(2);
  // With no page open, back shows the dialog and leaves the quit request unset. A second back
  // dismisses the dialog instead of confirming it.
  Key(game, "back");
  EXPECT_TRUE(QuitShowing());
  EXPECT_FALSE(game.engine->quitRequested());
  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  Key(game, "back");
  EXPECT_FALSE(QuitShowing());
  EXPECT_FALSE(game.engine->quitRequested());
}

TEST_F(AuthoredKeys, MSwitchesTheMusicThroughTheSettingsSwitch) {
  AuthoredInterface game;
  game.Frames(2);
  auto& sw = game.Get<Toggle>("Settings/Card/Music Row/Switch");
  ASSERT_TRUE(sw.isOn());
  ASSERT_TRUE(GameManager::EnableMusic());
  Key(game, "music");
  EXPECT_FALSE(sw.isOn());
  EXPECT_FALSE(GameManager::EnableMusic());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(Preferences::GetInt("MusicOn", -1), 0);
  // The page stays closed; the sound effects are untouched.
  EXPECT_EQ(game.Get<CanvasGroupHelper>("Settings").FadeState(), FadeState::FadedOut);
  EXPECT_TRUE(game.Get<Toggle>("Settings/Card/Sounds Row/Switch").isOn());
  // A second press restores the switch, the manager's flag and the stored value together.
  Key(game, "music");
  EXPECT_TRUE(sw.isOn());
  EXPECT_TRUE(GameManager::EnableMusic());
  EXPECT_EQ(Preferences::GetInt("MusicOn", -1), 1);
}

}  // namespace
