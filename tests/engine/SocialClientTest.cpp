/*
 * Exercises login, graph requests and the saved session of the social client against the online
 * fixture's sandbox. Requests finish through callbacks, so a test starts one, keeps stepping an
 * engine until the callback has stored its result, and then checks it. The login state is static
 * and is also saved in a file under the data folder, which is how a second engine in the same test
 * can stand for a restarted game. The fixture logs out and calls Init before each test to begin
 * without a session.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "platform/AppServices.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Settings.h"
#include "platform/SocialClient.h"
#include "support/OnlineTest.h"

namespace {
class SocialClientTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to stop for
    // itself.
    if (IsSkipped()) return;
    SocialClient::LogOut();
    SocialClient::Init(nullptr);
  }
  // Steps the fixture's engine while waiting, since callbacks are delivered as frames run.
  template <typename Pred>
  bool RunUntil(Pred done) {
    return OnlineTest::RunUntil(done, [this] { engine.Step(0.005); });
  }
  // Logs in and waits for the answer. On a timeout the check fails and an empty result is
  // returned, so callers need not test for a missing value.
  SocialLoginResult LogIn() {
    std::optional<SocialLoginResult> result;
    SocialClient::LogInWithReadPermissions({"public_profile"}, [&](const SocialLoginResult& r) { result = r; });
    EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
    return result.value_or(SocialLoginResult{});
  }

  Engine engine;
};

// Init returns before the client is ready; the flag turns true after some engine steps.
TEST_F(SocialClientTest, InitCompletesOnALaterFrame) {
  EXPECT_FALSE(SocialClient::IsInitialized());
  ASSERT_TRUE(RunUntil([] { return SocialClient::IsInitialized(); }));
}

TEST_F(SocialClientTest, LoginThenGraphNameOfTheSameUser) {
  SocialLoginResult login = LogIn();
  ASSERT_TRUE(login.error.empty()) << login.error;
  EXPECT_FALSE(login.cancelled);
  EXPECT_TRUE(SocialClient::IsLoggedIn());
  EXPECT_EQ(SocialClient::AccessTokenUserId(), login.userId);
  EXPECT_FALSE(login.userId.empty());

  std::optional<SocialGraphResult> me;
  SocialClient::GraphRequest("/me?fields=name", "GET", [&](const SocialGraphResult& r) { me = r; });
  ASSERT_TRUE(RunUntil([&] { return me.has_value(); }));
  EXPECT_TRUE(me->error.empty()) << me->error;
  EXPECT_EQ(me->result["name"], "Ada");
  EXPECT_EQ(me->result["id"], login.userId);
}

TEST_F(SocialClientTest, CancelledDialogLogsNobodyIn) {
  // With no account chosen the login ends as cancelled, which is a result of its own and not an
  // error.
  chosen.reset();
  SocialLoginResult login = LogIn();
  EXPECT_TRUE(login.cancelled);
  EXPECT_FALSE(SocialClient::IsLoggedIn());
  EXPECT_TRUE(SocialClient::AccessTokenUserId().empty());
}

// A request without a login still calls back, with an error and an empty result, so a caller
// waiting for it does not hang.
TEST_F(SocialClientTest, GraphWithoutASessionIsAnError) {
  std::optional<SocialGraphResult> me;
  SocialClient::GraphRequest("/me?fields=name", "GET", [&](const SocialGraphResult& r) { me = r; });
  ASSERT_TRUE(RunUntil([&] { return me.has_value(); }));
  EXPECT_FALSE(me->error.empty());
  EXPECT_TRUE(me->result.empty());
}

TEST_F(SocialClientTest, SessionSurvivesARestartInAPrivateFile) {
  SocialLoginResult login = LogIn();
  ASSERT_TRUE(login.error.empty()) << login.error;
  auto file = dataDir / "social-session.json";
  ASSERT_TRUE(std::filesystem::exists(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600) << "the access token is readable by its owner only";

  // A new engine is a new launch of the game: the client reads its own file again.
  Engine relaunched;
  // The session is back as soon as Init returns, with no engine step in between.
  SocialClient::Init(nullptr);
  EXPECT_TRUE(SocialClient::IsLoggedIn());
  EXPECT_EQ(SocialClient::AccessTokenUserId(), login.userId);
}

TEST_F(SocialClientTest, ASessionFileThatIsADirectoryOrMistypedIsNoSession) {
  std::vector<std::string> lines;
  AppServices::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const auto file = dataDir / "social-session.json";
  // A directory that is not empty can neither be opened for writing nor be replaced by renaming a
  // file onto it, so loading and saving both fail.
  std::filesystem::create_directories(file / "inner");
  {
    Engine relaunched;
    SocialClient::Init(nullptr);
    EXPECT_FALSE(SocialClient::IsLoggedIn());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("is a directory"), std::string::npos) << lines[0];
    lines.clear();
    // A login still works for this launch; saving it is refused with a clear line.
    std::optional<SocialLoginResult> login;
    SocialClient::LogInWithReadPermissions({"public_profile"}, [&](const SocialLoginResult& r) { login = r; });
    // The login belongs to the relaunched engine, so that one is stepped here; the LogIn helper
    // would step the fixture's engine.
    ASSERT_TRUE(OnlineTest::RunUntil([&] { return login.has_value(); }, [&] { relaunched.Step(0.005); }));
    EXPECT_TRUE(login->error.empty()) << login->error;
    EXPECT_TRUE(SocialClient::IsLoggedIn());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("cannot save the session"), std::string::npos) << lines.back();
    EXPECT_TRUE(std::filesystem::is_directory(file));
  }
  std::filesystem::remove_all(file);
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    // Valid JSON whose fields have the wrong types: a number, an array and a string. It must count
    // as no session and must not throw.
    std::fputs("{\"userID\": 5, \"accessToken\": [1], \"expiresAt\": \"soon\"}", f);
    std::fclose(f);
    Engine relaunched;
    SocialClient::Init(nullptr);
    EXPECT_FALSE(SocialClient::IsLoggedIn());
  }
  AppServices::SetLogSink({});
}

// Without a chooser the engine builds its dialog in the scene at once, before any step. A click on
// an account's button hides it, and the login then completes over later frames.
TEST_F(SocialClientTest, DialogOnScreenLogsInTheTappedAccount) {
  SocialClient::SetLoginChooser(nullptr);  // the engine's own dialog
  std::optional<SocialLoginResult> result;
  SocialClient::LogInWithReadPermissions({"public_profile"}, [&](const SocialLoginResult& r) { result = r; });
  GameObject* dialog = engine.scene().Find("SocialLogin");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->activeSelf());
  GameObject* cleo = engine.scene().Find("User Cleo");
  ASSERT_NE(cleo, nullptr);
  ASSERT_TRUE(Ui::Click(*cleo));
  EXPECT_FALSE(dialog->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(result->error.empty()) << result->error;

  std::optional<SocialGraphResult> me;
  SocialClient::GraphRequest("/me?fields=name", "GET", [&](const SocialGraphResult& r) { me = r; });
  ASSERT_TRUE(RunUntil([&] { return me.has_value(); }));
  EXPECT_EQ(me->result["name"], "Cleo");
}

TEST_F(SocialClientTest, UnreachableSandboxReportsAnError) {
  // Points the client at a local port where no server is expected, so the connection itself fails.
  Settings::Set(Settings::GraphEndpoint, "http://127.0.0.1:1/graph");
  SocialLoginResult login = LogIn();
  EXPECT_FALSE(login.error.empty());
  EXPECT_FALSE(SocialClient::IsLoggedIn());
}
}  // namespace
