/*
 * Runs login and score upload from a live game scene against a local web service. Replies arrive
 * over time, so each test starts an action and then calls RunUntil, which steps frames until the
 * awaited event or data is there. The fixture collects login results and names as they are raised,
 * and tests wait on the one that comes last in their case. Outcomes are checked both in
 * FacebookManager and in the stored Preferences.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <thread>

#include "game/GameManager.h"
#include "online/FacebookManager.h"
#include "platform/AppServices.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "platform/WebRequests.h"
#include "support/GameTestScene.h"
#include "support/OnlineSceneTest.h"

namespace {
// The social login and the score upload against the real local service.
class FacebookManagerTest : public OnlineSceneTest {
 protected:
  void SetUp() override {
    OnlineSceneTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // before it touches the events.
    if (IsSkipped()) return;
    FacebookManager::OnLoginResult->Subscribe([this](const SocialLoginResult& r) { loginResults.push_back(r); });
    FacebookManager::OnNameRecieved->Subscribe([this](const std::string& n) { names.push_back(n); });
  }
  template <typename Pred>
  bool RunUntil(Pred done) {
    // Waits by stepping the scene in 5 ms frames, so game code keeps running while a reply is on
    // its way.
    return OnlineTest::RunUntil(done, [this] { scene->Frame(0.005); });
  }
  nlohmann::json Post(const std::string& endpoint, const FormFields& fields) {
    auto r = WebRequest::Post(GameManager::HostLink() + endpoint, fields);
    r->Send();
    EXPECT_TRUE(RunUntil([&] { return r->isDone(); }));
    // With exceptions turned off, a reply that is not JSON becomes a discarded value, which
    // callers can reject with is_object().
    return nlohmann::json::parse(r->text(), nullptr, false);
  }

  std::vector<SocialLoginResult> loginResults;
  std::vector<std::string> names;
};

TEST_F(FacebookManagerTest, FirstStartStoresTheAnonymousIdentity) {
  EXPECT_EQ(FacebookManager::UserID(), "");
  EXPECT_EQ(FacebookManager::UserName(), "You");
  EXPECT_FALSE(FacebookManager::IsConnected());
  EXPECT_TRUE(Preferences::HasKey("UserID"));
  // The fallback differs from the expected name, so a missing key cannot pass as a stored "You".
  EXPECT_EQ(Preferences::GetString("UserName", "?"), "You");
}

TEST_F(FacebookManagerTest, LoginStoresIdAndNameAndRaisesBothEvents) {
  FacebookManager::Login();
  // The name is raised after the login result, so once it is here both events can be checked.
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  ASSERT_EQ(loginResults.size(), 1u);
  EXPECT_EQ(names, std::vector<std::string>{"Ada"});
  EXPECT_TRUE(FacebookManager::IsConnected());
  EXPECT_EQ(Preferences::GetString("UserName", ""), "Ada");
  EXPECT_EQ(Preferences::GetString("UserID", ""), FacebookManager::UserID());
  EXPECT_FALSE(FacebookManager::UserID().empty());
}

TEST_F(FacebookManagerTest, CancelledLoginRaisesTheResultAndChangesNothing) {
  // With no account chosen the login counts as cancelled. No name will follow, so the wait below
  // is on the login result.
  chosen.reset();
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !loginResults.empty(); }));
  EXPECT_TRUE(loginResults[0].cancelled);
  EXPECT_FALSE(FacebookManager::IsLoggedIn());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(FacebookManager::UserID(), "");
}

TEST_F(FacebookManagerTest, ANamedYouIsNeverConnected) {
  // "You" is also the name of the anonymous player, so an account called that has an id and yet
  // does not count as connected.
  chosen = "You";
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  EXPECT_FALSE(FacebookManager::UserID().empty());
  EXPECT_FALSE(FacebookManager::IsConnected());
}

TEST_F(FacebookManagerTest, ALoginWhoseNameRequestFailsKeepsTheWholePreviousIdentity) {
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  const std::string adaId = FacebookManager::UserID();
  // Emptied so that the next wait ends on the second login's name and not on Ada's.
  names.clear();
  // Basil's login goes through; the graph is unreachable by the time his name is asked.
  const std::string graph = Settings::Get(Settings::GraphEndpoint);
  SocialClient::SetLoginChooser([](auto answer) {
    // Answering comes first so that the login itself succeeds; the endpoint is changed straight
    // after, which makes only the name request fail.
    answer(std::string("Basil"));
    Settings::Set(Settings::GraphEndpoint, "http://127.0.0.1:1/graph");
  });
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  Settings::Set(Settings::GraphEndpoint, graph);
  // A failed name request still raises the event, with an empty name, and that is what ends the
  // wait above.
  EXPECT_EQ(names, std::vector<std::string>{""});
  EXPECT_TRUE(FacebookManager::IsLoggedIn());
  // The id and the name change together or not at all: the login succeeded, but without a name the
  // new id is not taken over.
  EXPECT_EQ(FacebookManager::UserID(), adaId) << "not Basil's id under Ada's name";
  EXPECT_EQ(FacebookManager::UserName(), "Ada");
  EXPECT_EQ(Preferences::GetString("UserID", ""), adaId);
  EXPECT_EQ(Preferences::GetString("UserName", ""), "Ada");
}

TEST_F(FacebookManagerTest, ADeathOfAConnectedPlayerUploadsTheBestScore) {
  FacebookManager::Login();
  ASSERT_TRUE(RunUntil([&] { return !names.empty(); }));
  GameManager::SetHighScore(1234);
  GameManager::SetGamesPlayed(7);
  // Called directly in place of playing a run to its end; it takes the score and the game count
  // set just above.
  GameManager::InsertScoreIntoLeadboards();
  nlohmann::json top;
  // The upload gives no signal here, so the board is asked again until a row shows up. Post steps
  // frames while it waits, which also lets the upload proceed.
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
  // Changed before the scene is rebuilt, so the new launch starts with this setting.
  Settings::Set(Settings::GraphEndpoint, "");
  // The old scene is destroyed first; assigning directly would build the new one while the old
  // still existed.
  scene.reset();  // a new launch of the game
  scene = std::make_unique<GameTestScene>();
  scene->Run(0.1, 0.02);
  // The sink refers to the local log, so it is removed before that goes out of scope.
  AppServices::SetLogSink(nullptr);
  bool found = false;
  for (auto& l : log) found |= l.find("Failed to Initialize the Facebook SDK") != std::string::npos;
  EXPECT_TRUE(found);
}
}  // namespace
