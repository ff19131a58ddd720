#include <gtest/gtest.h>

#include "online/LeaderboardsUI.h"
#include "online/PlayerScoreUI.h"
#include "platform/InterfaceToolkit.h"
#include "ui/AuthoredInterface.h"
#include "ui/InterfaceManager.h"

namespace {

// The leaderboard page as content/interface.json authors it.
TEST(LeaderboardsAuthored, ThePageIsWiredToItsAuthoredParts) {
  AuthoredInterface game;
  LeaderboardsUI* page = InterfaceManager::Leaderboards();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->CanvasGroupHelper(), nullptr);
  ASSERT_NE(page->_FacebookLoginButton, nullptr);
  EXPECT_EQ(game.Get<Text>("Leaderboards/Card/Login Button/Label").text(), "Log in");
  ASSERT_NE(page->_LoadingIndicator, nullptr);
  EXPECT_FALSE(page->_LoadingIndicator->activeSelf());
  ASSERT_NE(page->_LocalPlayerScoreUI, nullptr);
  EXPECT_NE(page->_LocalPlayerScoreUI->_Picture, nullptr);
  ASSERT_NE(page->_ViewportContent, nullptr);
  EXPECT_EQ(game.Find("Leaderboards/Card/List").GetComponent<ScrollRect>()->content(), page->_ViewportContent);
  EXPECT_FALSE(page->_PlayerScoreUITemplate->gameObject().activeSelf());
  for (int k = 0; k < LeaderboardsUI::PlayerScoresToDisplay; ++k) {
    PlayerScoreUI* row = page->Row(k);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gameObject().parent(), &page->_ViewportContent->gameObject());
    EXPECT_EQ(row->_Place->text(), std::to_string(k + 1));
    EXPECT_NE(row->_Picture, page->_PlayerScoreUITemplate->_Picture);
  }
}

TEST(LeaderboardsAuthored, OpeningItLoggedOutShowsTheLoginButton) {
  AuthoredInterface game;
  game.Frames(2);
  game.Tap("Main Menu/Leaderboards Button");
  game.Frames(30);
  LeaderboardsUI* page = InterfaceManager::Leaderboards();
  EXPECT_TRUE(page->_FacebookLoginButton->gameObject().activeInHierarchy());
  EXPECT_FALSE(page->_ViewportContent->gameObject().activeSelf());
  EXPECT_EQ(page->_LocalPlayerScoreUI->_Name->text(), "You");
}

}  // namespace
