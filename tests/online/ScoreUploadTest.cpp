/*
 * Follows a best score from the player's death to the leaderboard's insert call, through lost
 * sessions, restarts, failures and retries. Most tests log in, point the leaderboard setting at a
 * local HTTP server, let the player die with a chosen score, and run frames until the upload
 * settles. Back-off waits follow the manual clock that the frames advance, while the HTTP traffic
 * needs real time, so the helpers do both. Settings, preferences and the login are process-wide
 * state, and the order in which a test sets them up is part of what it checks.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/GameManager.h"
#include "game/PreferenceKeys.h"
#include "game/RunRecord.h"
#include "online/BestRun.h"
#include "online/FacebookManager.h"
#include "online/ScoreUpload.h"
#include "platform/FrameScheduler.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "platform/SocialClient.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"
#include "support/LoopbackHttpServer.h"
#include "support/OnlineSceneTest.h"
#ifdef FLAREWISP_SIM_BINARY
#include "sim/SimProcess.h"
#endif

namespace {

/// A sick leaderboard service: answers each insert with the next scripted status (200 once the
/// script is used up), and keeps what it was sent and when.
class SickBoard {
 public:
  // An empty retryAfter means that the reply carries no Retry-After header.
  struct Answer {
    int status;
    std::string retryAfter;
  };
  explicit SickBoard(std::deque<Answer> script) : _script(std::move(script)) {
    http.server.Post("/flare_wisp/api/insert.php", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's thread while the test reads from its own, so the script
      // and the bodies are touched only under this lock.
      std::lock_guard lock(_mutex);
      // Recorded before the reply goes out, so a request whose answer the game has seen is already
      // counted.
      bodies.push_back(req.params);
      Answer a{200, ""};
      if (!_script.empty()) {
        a = _script.front();
        _script.pop_front();
      }
      res.status = a.status;
      if (!a.retryAfter.empty()) res.set_header("Retry-After", a.retryAfter);
      res.set_content(a.status == 200 ? R"({"data":{}})" : R"({"error":"busy"})", "application/json");
    });
    http.Start();
  }
  std::string Api() const { return http.Url("/flare_wisp/api"); }
  std::size_t Count() {
    std::lock_guard lock(_mutex);
    return bodies.size();
  }
  // Returns a copy, because a further request may reallocate the vector once the lock is released.
  // An index that has not arrived yet throws from at().
  std::multimap<std::string, std::string> Body(std::size_t i) {
    std::lock_guard lock(_mutex);
    return bodies.at(i);
  }

 private:
  std::mutex _mutex;
  std::deque<Answer> _script;
  std::vector<std::multimap<std::string, std::string>> bodies;

 public:
  LoopbackHttpServer http;  // last: stopped first
};

// A missing field and an empty one both give "", so a test for a non-empty value covers presence
// too.
std::string Field(const std::multimap<std::string, std::string>& body, const std::string& name) {
  auto it = body.find(name);
  return it == body.end() ? std::string() : it->second;
}

class ScoreUploadTest : public OnlineSceneTest {
 protected:
  void SetUp() override {
    OnlineSceneTest::SetUp();
    // A skip raised in the base SetUp leaves just that function, so this one has to stop by itself
    // before it touches the scene.
    if (IsSkipped()) return;
    scene->Frame(0.01);
  }
  void TearDown() override {
    // The scene goes first, so none of its objects is still alive when the preferences close.
    scene.reset();
    Preferences::Close();
    OnlineSceneTest::TearDown();
  }
  /// Frames of dt seconds of the manual clock (timed waits follow it), with real time passing
  /// for the network.
  template <typename Pred>
  bool RunUntil(Pred done, double dt = 0.01) {
    return OnlineTest::RunUntil(done, [this, dt] { scene->Frame(dt); });
  }
  // One second here is about 20 frames and roughly 20 ms of real time, which gives an unwanted
  // request a chance to reach the local server before a test checks that none came.
  void RunFor(double seconds) {
    const double end = Time::realtimeSinceStartup() + seconds;
    while (Time::realtimeSinceStartup() < end) {
      scene->Frame(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // A failed ASSERT leaves this helper but not the test that called it.
  void LogIn(const std::string& name) {
    chosen = name;
    FacebookManager::Login();
    ASSERT_TRUE(RunUntil([] { return FacebookManager::IsConnected() && FacebookManager::IsLoggedIn(); }));
  }
  // Plays a whole run in one call. The score goes in after the start and before the death, because
  // the death is what hands it to the upload.
  void Die(float score) {
    GameManager::StartPlaying();
    GameManagerTestAccess::SetScore(score);
    GameManager::Die();
  }
};

TEST_F(ScoreUploadTest, WithoutASessionTheBestIsKeptThroughARestartAndSentAfterTheNextLogin) {
  SickBoard board({});
  ASSERT_TRUE(Preferences::Open(dataDir.string()));
  LogIn("Ada");
  Settings::Set(Settings::LeaderboardBase, board.Api());
  // From here on the player is connected but has no session: IsConnected() stays true, and the
  // upload has to wait for a login.
  SocialClient::LogOut();  // the session ended; the stored identity remains
  ASSERT_TRUE(FacebookManager::IsConnected());
  Die(1245.6f);
  RunFor(1);
  EXPECT_EQ(board.Count(), 0u) << "nothing is sent that the service must refuse";
  EXPECT_EQ(Preferences::GetInt(ScoreUpload::PendingKey, -1), 1245);
  EXPECT_TRUE(ScoreUpload::NeedsLogin());

  // A new launch: the pending best is still there, and still needs a login.
  GameTestSceneOptions relaunch;
  relaunch.preferencesFolder = dataDir.string();
  // Assigning the new scene straight away would construct it while the old one still exists. The
  // reset makes this a real end of one launch before the next begins.
  scene.reset();
  scene = std::make_unique<GameTestScene>(relaunch);
  ASSERT_TRUE(Preferences::IsOpen());
  scene->Frame(0.01);
  ASSERT_TRUE(FacebookManager::IsConnected());
  EXPECT_TRUE(ScoreUpload::NeedsLogin());
  RunFor(0.5);
  EXPECT_EQ(board.Count(), 0u);

  LogIn("Ada");
  // The count rises when the server receives the request, but the pending mark clears only once
  // the game has handled the reply, so the wait covers both.
  ASSERT_TRUE(RunUntil([&] { return board.Count() >= 1 && !ScoreUpload::HasPending(); }));
  const auto body = board.Body(0);
  EXPECT_EQ(Field(body, "bestScore"), "1245");
  EXPECT_EQ(Field(body, "userName"), "Ada");
  EXPECT_FALSE(Field(body, "accessToken").empty());
  EXPECT_FALSE(ScoreUpload::NeedsLogin());
}

// 1245.6 is cut to 1245 for the store and for the board alike. Rounding in either place would give
// 1246 and make the two disagree.
TEST_F(ScoreUploadTest, TheBoardGetsTheWholePointsTheStoreKeepsWithTheGamesPlayed) {
  SickBoard board({});
  ASSERT_TRUE(Preferences::Open(dataDir.string()));
  LogIn("Ada");
  Settings::Set(Settings::LeaderboardBase, board.Api());
  Die(1245.6f);
  ASSERT_TRUE(RunUntil([&] { return board.Count() >= 1 && !ScoreUpload::HasPending(); }));
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::HighScore, -1), 1245);
  const auto body = board.Body(0);
  EXPECT_EQ(Field(body, "bestScore"), "1245") << "one conversion: the board and the store agree";
  EXPECT_EQ(Field(body, "gamesPlayed"), std::to_string(GameManager::GamesPlayed()));
}

#ifdef FLAREWISP_SIM_BINARY
TEST_F(ScoreUploadTest, ABestWithItsKeptRunIsUploadedWithTheRunAndAVerifyingServiceStoresIt) {
  // A run of this build, recorded by the simulator's bot, kept as the game keeps its best's.
  SimFolder sim;
  SimResult made = RunSim({"--bot", "--seed", "3", "--seconds", "40", "--record-run", sim.File("run.fwrr")});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  RunRecord record;
  std::string error;
  ASSERT_TRUE(ReadRunRecordFile(sim.File("run.fwrr"), record, error)) << error;
  ASSERT_GT(record.score, 0);
  std::filesystem::create_directories(dataDir);
  std::filesystem::copy_file(sim.File("run.fwrr"), dataDir / BestRun::FileName);
  // Read before the game starts, so the expected bytes do not depend on what happens to the file
  // later. Binary mode keeps line-end bytes from being translated.
  std::ifstream kept(dataDir / BestRun::FileName, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());

  // A service that takes a raised best only with a run that reaches it.
  LocalService verifying(true);
  ASSERT_TRUE(verifying.running()) << verifying.error();
  Settings::Set(Settings::GraphEndpoint, verifying.base() + "/graph");
  Settings::Set(Settings::LeaderboardBase, verifying.base() + "/flare_wisp/api");
  ASSERT_TRUE(Preferences::Open(dataDir.string()));
  LogIn("Ada");
  // The added quarter point is cut off again: a record of 57 dies with 57.25 and uploads 57, which
  // the kept run reaches exactly.
  Die(static_cast<float>(record.score) + 0.25f);
  // Waits on the pending mark alone, so it relies on Die having set that mark before it returns.
  ASSERT_TRUE(RunUntil([] { return !ScoreUpload::HasPending(); }));

  // The service kept what the game sent as `run`: the kept record, byte for byte.
  httplib::Client client(verifying.base());
  const auto top = client.Post("/flare_wisp/api/leaderboards.php", "count=10", "application/x-www-form-urlencoded");
  ASSERT_TRUE(top);
  const nlohmann::json board = nlohmann::json::parse(top->body);
  // The const operator[] of the json type does not check bounds, so the size must be asserted
  // before element 0 is read.
  ASSERT_EQ(board["data"].size(), 1u) << top->body;
  EXPECT_EQ(board["data"][0]["bestScore"], record.score) << top->body;
  const std::string userID = board["data"][0]["userID"].get<std::string>();
  const auto run = client.Post("/flare_wisp/api/run.php", "userID=" + userID, "application/x-www-form-urlencoded");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->status, 200) << run->body;
  EXPECT_EQ(nlohmann::json::parse(run->body)["data"]["run"], BestRun::Base64Url(bytes));
}
#endif

// Unlike the logged-out player above, this one has no stored identity, so the best is not held
// back for a later login either.
TEST_F(ScoreUploadTest, ANeverLoggedInPlayerSendsAndKeepsNothing) {
  SickBoard board({});
  Settings::Set(Settings::LeaderboardBase, board.Api());
  Die(300);
  RunFor(0.5);
  EXPECT_EQ(board.Count(), 0u);
  EXPECT_FALSE(ScoreUpload::HasPending());
  EXPECT_FALSE(ScoreUpload::NeedsLogin());
}

struct RetryCase {
  // Becomes the last part of the test's name, so it has to be unique and made of characters that
  // gtest accepts there.
  const char* name;
  std::deque<SickBoard::Answer> script;
  // Total number of inserts expected, the first one included.
  std::size_t attempts;
  // Whether the board accepts the score in the end. If it does not, the best must still be
  // pending, also after a refusal that is not retried.
  bool taken;
  double leastSeconds;  ///< of the manual clock between the first and the last attempt
};
class ScoreUploadRetryTest : public ScoreUploadTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(ScoreUploadRetryTest, TransientFailuresAreRetriedABoundedNumberOfTimesWithGrowingWaits) {
  const RetryCase& c = GetParam();
  SickBoard board(c.script);
  LogIn("Ada");
  Settings::Set(Settings::LeaderboardBase, board.Api());
  Die(88);
  ASSERT_TRUE(RunUntil([&] { return board.Count() >= 1; }));
  const double first = Time::realtimeSinceStartup();
  double last = first;
  // Bounded by the clock: the longest back-off asked for here is a few seconds.
  for (int i = 0; i < 400; ++i) {
    const std::size_t before = board.Count();
    scene->Frame(0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (board.Count() > before) last = Time::realtimeSinceStartup();
  }
  EXPECT_EQ(board.Count(), c.attempts);
  EXPECT_EQ(ScoreUpload::HasPending(), !c.taken);
  EXPECT_GE(last - first, c.leastSeconds);
}
// The waits double from one second: 503, 500 and then success make three attempts with 1 + 2 s
// between them. A Retry-After of 3 stretches the first wait to at least 3 s. The case that never
// succeeds scripts five failures, because a script that ran out would answer 200 and end it as a
// success.
INSTANTIATE_TEST_SUITE_P(
    Failures, ScoreUploadRetryTest,
    ::testing::Values(RetryCase{"ServerErrorsThenSuccess", {{503, ""}, {500, ""}}, 3, true, 1.0 + 2.0},
                      RetryCase{"TooManyRequestsWaitsAsAsked", {{429, "3"}}, 2, true, 3.0},
                      RetryCase{"AlwaysFailingStopsAfterTheLastAttempt",
                                {{503, ""}, {503, ""}, {503, ""}, {503, ""}, {503, ""}},
                                ScoreUpload::MaxAttempts,
                                false,
                                1.0 + 2.0 + 4.0},
                      RetryCase{"ARefusedSessionIsNotRetried", {{403, ""}}, 1, false, 0},
                      RetryCase{"ABadRequestIsNotRetried", {{400, ""}}, 1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The 403 uses up the script, so the insert after the new login is answered with 200. The count
// stays at 1 through the second death and reaches 2 only once there is a fresh session.
TEST_F(ScoreUploadTest, ARefusedSessionAsksForANewLogin) {
  SickBoard board({{403, ""}});
  LogIn("Ada");
  Settings::Set(Settings::LeaderboardBase, board.Api());
  Die(120);
  ASSERT_TRUE(RunUntil([&] { return ScoreUpload::NeedsLogin(); }));
  Die(0);  // the next death sends nothing on the refused session
  RunFor(0.5);
  EXPECT_EQ(board.Count(), 1u);
  LogIn("Ada");
  ASSERT_TRUE(RunUntil([&] { return !ScoreUpload::HasPending(); }));
  EXPECT_EQ(board.Count(), 2u);
}

}  // namespace
