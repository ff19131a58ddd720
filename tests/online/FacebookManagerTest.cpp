#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "game/GameManager.h"
#include "online/FacebookManager.h"
#include "platform/AppServices.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "platform/WebRequests.h"
#include "support/GameTestScene.h"
#include "support/LocalService.h"

namespace {
// The social login and the score upload against the real local service.
class FacebookManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new LocalService(); }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  void SetUp() override {
    if (!service->running()) GTEST_SKIP() << service->error();
    dataDir = std::filesystem::temp_directory_path() / ("facebook-manager-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    AppServices::SetDataFolder(dataDir.string());
    Settings::ResetToDefaults();
    Settings::Set(Settings::GraphEndpoint, service->base() + "/graph");
    Settings::Set(Settings::LeaderboardBase, service->base() + "/flare_wisp/api");
    SocialClient::SetLoginChooser([this](auto answer) { answer(chosen); });
    scene = std::make_unique<GameTestScene>();
    SocialClient::LogOut();
    FacebookManager::OnLoginResult.Subscribe([this](const SocialLoginResult& r) { loginResults.push_back(r); });
    FacebookManager::OnNameRecieved.Subscribe([this](const std::string& n) { names.push_back(n); });
  }
  void TearDown() override {
    SocialClient::SetLoginChooser(nullptr);
    scene.reset();
    std::filesystem::remove_all(dataDir);
  }
  template <typename Pred>
  bool RunUntil(Pred done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      scene->Frame(0.005);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  nlohmann::json Post(const std::string& endpoint, const FormFields& fields) {
    auto r = WebRequest::Post(GameManager::HostLink() + endpoint, fields);
    r->Send();
    EXPECT_TRUE(RunUntil([&] { return r->isDone(); }));
    return nlohmann::json::parse(r->text(), nullptr, false);
  }

  static LocalService* service;
  std::unique_ptr<GameTestScene> scene;
  std::filesystem::path dataDir;
  std::optional<std::string> chosen = std::string("Ada");
  std::vector<SocialLoginResult> loginResults;
  std::vector<std::string> names;
};
LocalService* FacebookManagerTest::service = nullptr;

TEST_F(FacebookManagerTest, FirstStartStoresTheAnonymousIdentity) {
  EXPECT_EQ(FacebookManager::UserID(), "");
  EXPECT_EQ(FacebookManager::UserName(), "You");
  EXPECT_FALSE(FacebookManager::IsConnected());
  EXPECT_TRUE(Preferences::HasKey("UserID"));
  EXPECT_EQ(Preferences::GetString("UserName", "?"), "You");
}

TEST_F(FacebookManagerTest, LoginStoresIdAndNameAndRaisesBothEvents) {
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  ASSERT_EQ(loginResults.size(), 1u);
  EXPECT_EQ(names, std::vector<std::string>{"Ada"});
  EXPECT_TRUE(FacebookManager::IsConnected());
  EXPECT_EQ(Preferences::GetString("UserName", ""), "Ada");
  EXPECT_EQ(Preferences::GetString("UserID", ""), FacebookManager::UserID());
  EXPECT_FALSE(FacebookManager::UserID().empty());
}

TEST_F(FacebookManagerTest, CancelledLoginRaisesTheResultAndChangesNothing) {
  chosen.reset();
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !loginResults.empty(); }));
  EXPECT_TRUE(loginResults[0].cancelled);
  EXPECT_FALSE(FacebookManager::IsLoggedIn());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(FacebookManager::UserID(), "");
}

TEST_F(FacebookManagerTest, ANamedYouIsNeverConnected) {
  chosen = "You";
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  EXPECT_FALSE(FacebookManager::UserID().empty());
  EXPECT_FALSE(FacebookManager::IsConnected());
}

TEST_F(FacebookManagerTest, ADeathOfAConnectedPlayerUploadsTheBestScore) {
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  GameManager::SetHighScore(1234);
  GameManager::SetGamesPlayed(7);
  GameManager::InsertScoreIntoLeadboards();
  nlohmann::json top;
  ASSERT_TRUE(RunUntil([&] {
    top = Post("/leaderboards.php", {{"count", "10"}});
    return top.is_object() && top["data"].is_array() && !top["data"].empty();
  }));
  ASSERT_EQ(top["data"].size(), 1u);
  EXPECT_EQ(top["data"][0]["userID"], FacebookManager::UserID());
  EXPECT_EQ(top["data"][0]["userName"], "Ada");
  EXPECT_EQ(top["data"][0]["bestScore"], 1234);
  EXPECT_EQ(top["data"][0]["gamesPlayed"], 7);
}

TEST_F(FacebookManagerTest, ClientThatCannotStartIsLogged) {
  std::vector<std::string> log;
  AppServices::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
  Settings::Set(Settings::GraphEndpoint, "");
  scene.reset();  // a new launch of the game
  scene = std::make_unique<GameTestScene>();
  scene->Run(0.1, 0.02);
  AppServices::SetLogSink(nullptr);
  bool found = false;
  for (auto& l : log) found |= l.find("Failed to Initialize the Facebook SDK") != std::string::npos;
  EXPECT_TRUE(found);
}
}  // namespace
