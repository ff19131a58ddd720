#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "online/LeaderboardsUI.h"
#include "online/PlayerScoreUI.h"
#include "online/ScoreUpload.h"
#include "platform/AppServices.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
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
    EXPECT_NE(row->_Picture.get(), page->_PlayerScoreUITemplate->_Picture.get());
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

TEST(LeaderboardsAuthored, ABestScoreWaitingForALoginIsToldOnTheSpawnMenuAndThePage) {
  const auto folder = std::filesystem::temp_directory_path() / ("flarewisp-reminder-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const std::string before = AppServices::DataFolder();
  AppServices::SetDataFolder(folder.string());
  Preferences::Close();
  // A stored identity without a session (the fresh data folder holds none).
  Preferences::SetString("UserID", "u-1");
  Preferences::SetString("UserName", "Ada");
  Preferences::SetInt(ScoreUpload::PendingKey, 1245);
  {
    AuthoredInterface game;
    game.Frames(2);
    Text& prompt = game.Get<Text>("Leaderboards/Card/Login Button/Prompt");
    EXPECT_TRUE(game.Find("Spawn Menu/Card/Login Reminder").activeSelf());
    EXPECT_EQ(game.Get<Text>("Spawn Menu/Card/Login Reminder").text(), ScoreUpload::LoginReminderText);
    EXPECT_EQ(prompt.text(), ScoreUpload::LoginReminderText);
    Preferences::SetInt(ScoreUpload::PendingKey, -1);  // it reached the board
    game.Frames(1);
    EXPECT_FALSE(game.Find("Spawn Menu/Card/Login Reminder").activeSelf());
    EXPECT_NE(prompt.text(), ScoreUpload::LoginReminderText);
  }
  Preferences::Close();
  AppServices::SetDataFolder(before);
  std::filesystem::remove_all(folder);
}

}  // namespace
