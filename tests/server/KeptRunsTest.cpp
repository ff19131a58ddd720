// The runs the service keeps, against the real service over loopback on both stores: the run of a
// top player's best can be had from run.php, the top list marks who has one, a session's runs
// stay with their first owner across a restart, and one address gets runs at its share.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "PostgresTestDatabase.h"
#include "RawConnection.h"
#include "game/RunRecord.h"
#include "server/Crypto.h"
#include "tests/server/ServiceHarness.h"
#include "tests/server/TempFolder.h"

namespace flarewisp::server::test {
namespace {

// One bot game is recorded by the simulator before the first test and shared by the tests as bytes
// and score; each test then starts its own service, on the store its parameter names. SetUp fills
// _def first and builds the service from it last, so a test that needs other settings has to build
// the service again.
class KeptRunsTest : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    s_folder = new TempFolder();
    const std::string path = s_folder->File("run.fwrr");
    const std::string command =
        std::string(FLAREWISP_SIM_EXECUTABLE) + " --bot --seed 2 --seconds 40 --record-run '" + path + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s_run = bytes.str();
    RunRecord record;
    std::string error;
    // The record is decoded for its score, so that uploads claim the score the run itself states.
    ASSERT_TRUE(DecodeRunRecord(s_run, record, error)) << error;
    s_score = record.score;
    ASSERT_GT(s_score, 50);
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  void SetUp() override {
    _def.verifiedScores = true;
    if (GetParam() == "postgres") {
      // Skipping in SetUp also keeps the test body from running, so it does not meet the empty
      // _service.
      if (!PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
      _postgres.emplace();
      _def.storeUrl = _postgres->Url();
    }
    _service.emplace(_def);
  }

  httplib::Result Upload(const Login& who, std::int64_t score, const std::string& run) {
    return _service->InsertWithRun(who, score, run);
  }

  httplib::Result WatchRun(const std::string& userID) { return _service->Api("run.php", {{"userID", userID}}); }

  /// The top list's rows as userID -> hasRun.
  std::map<std::string, bool> RunMarks(int count) {
    const auto reply = _service->Api("leaderboards.php", {{"count", std::to_string(count)}});
    // ASSERT_ macros cannot be used in a function that returns a value, so a missing reply is
    // recorded here and handled by the early return.
    EXPECT_TRUE(reply && reply->status == 200);
    std::map<std::string, bool> marks;
    if (!reply) return marks;
    const auto body = nlohmann::json::parse(reply->body);
    for (const auto& row : body.at("data")) marks[row.at("userID").get<std::string>()] = row.value("hasRun", false);
    return marks;
  }

  // Needs a reply with a JSON body; an object without an error field gives an empty string.
  static std::string Error(const httplib::Result& r) { return nlohmann::json::parse(r->body).value("error", ""); }

  static TempFolder* s_folder;
  static std::string s_run;
  static std::int64_t s_score;
  ServiceHarness::Def _def;
  // Declared before _service and therefore destroyed after it, so the service is gone before the
  // database it uses.
  std::optional<PostgresTestDatabase> _postgres;
  std::optional<ServiceHarness> _service;
};

TempFolder* KeptRunsTest::s_folder = nullptr;
std::string KeptRunsTest::s_run;
std::int64_t KeptRunsTest::s_score = 0;

TEST_P(KeptRunsTest, TheRunOfATopPlayersBestIsPublicAndMarkedOnTheBoard) {
  _service->GetStore().SeedSyntheticPlayers(1, 5);  // players on the board without a run
  const Login who = _service->SandboxLogin("Leader");
  const auto upload = Upload(who, s_score, s_run);
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->status, 200) << upload->body;

  const auto reply = WatchRun(who.userID);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200) << reply->body;
  const auto data = nlohmann::json::parse(reply->body).at("data");
  EXPECT_EQ(data.at("userID"), who.userID);
  EXPECT_EQ(data.at("bestScore"), s_score);
  std::string bytes;
  ASSERT_TRUE(Base64UrlDecode(data.at("run").get<std::string>(), bytes));
  EXPECT_EQ(bytes, s_run);

  const auto marks = RunMarks(10);
  // Five seeded players and the leader make six, all within the ten asked for.
  ASSERT_EQ(marks.size(), 6u);
  for (const auto& [userID, hasRun] : marks) EXPECT_EQ(hasRun, userID == who.userID) << userID;
}

TEST_P(KeptRunsTest, RunsOfPlayersWithoutOneOrBeyondTheTopHundredAreRefused) {
  const Login leader = _service->SandboxLogin("Leader");
  ASSERT_EQ(Upload(leader, s_score, s_run)->status, 200);
  // 150 players, nearly all of them far above the run's score, push the leader off the top 100.
  _service->GetStore().SeedSyntheticPlayers(1, 150);
  // The rows cover four refusals: a player with a kept run but a rank past 100, a seeded player
  // without a run, an id nobody has, and an id with characters that are not allowed.
  struct Case {
    std::string userID;
    int status;
    const char* error;
  } cases[] = {
      {leader.userID, 403, "runs are public for the top 100 players only"},
      {"seed-1", 404, "no run kept for this player's best score"},
      {"nobody-here", 404, "unknown player"},
      {"not/an id", 400, "userID must be"},
  };
  for (const Case& c : cases) {
    const auto reply = WatchRun(c.userID);
    ASSERT_TRUE(reply) << c.userID;
    EXPECT_EQ(reply->status, c.status) << c.userID << ": " << reply->body;
    // rfind from position 0 is a prefix test, so the table may give just the start of a longer
    // message.
    EXPECT_EQ(Error(reply).rfind(c.error, 0), 0u) << c.userID << ": " << reply->body;
  }
}

TEST_P(KeptRunsTest, AStolenRecordIsRefusedAfterARestart) {
  const Login owner = _service->SandboxLogin("Owner");
  ASSERT_EQ(Upload(owner, s_score, s_run)->status, 200);
  // The owner has to be remembered beyond the life of one service, or the thief's upload of the
  // same bytes would look new.
  _service->Restart();
  const Login thief = _service->SandboxLogin("Thief");
  const auto stolen = Upload(thief, s_score, s_run);
  ASSERT_TRUE(stolen);
  EXPECT_EQ(stolen->status, 422) << stolen->body;
  EXPECT_EQ(Error(stolen), "run already used by another player");
  // A refused upload must not leave a player behind.
  EXPECT_FALSE(_service->GetStore().FindPlayer(thief.userID));
  EXPECT_EQ(WatchRun(owner.userID)->status, 200);
}

/// The replies at the start of `text`, each as its head (status line and headers) and body.
std::vector<std::pair<std::string, std::string>> SplitReplies(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> replies;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    // The head keeps its closing blank line, so a search for a header framed by line breaks also
    // finds the last one.
    std::string head = text.substr(at, end + 4 - at);
    std::size_t length = 0;
    // 16 is the length of the header name with its colon and space; stoul stops at the line break
    // after the digits. Without the header the body counts as empty.
    if (const std::size_t k = head.find("Content-Length: "); k != std::string::npos)
      length = std::stoul(head.substr(k + 16));
    // substr stops at the end of the text, so a reply cut off in its body comes back short and
    // ends the loop.
    replies.emplace_back(std::move(head), text.substr(end + 4, length));
    at = end + 4 + length;
  }
  return replies;
}

TEST_P(KeptRunsTest, OneAddressGetsRunsAtItsShareAndIsToldWhenToComeBack) {
  // The limit has to be in _def before the service is built, so the one from SetUp is taken down
  // first.
  _service.reset();
  _def.runLimit = {2, 3};  // three at once, then one each half second
  _service.emplace(_def);
  const Login leader = _service->SandboxLogin("Leader");
  ASSERT_EQ(Upload(leader, s_score, s_run)->status, 200);

  const std::string body = "userID=" + leader.userID;
  const std::string request =
      "POST /flare_wisp/api/run.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  RawConnection connection(_service->Port());
  ASSERT_TRUE(connection.Connected());
  // Sent in one go, so that the four arrive within the half second it takes to earn another turn:
  // three use up the burst and the fourth is refused.
  ASSERT_TRUE(connection.Send(request + request + request + request));
  const auto replies = SplitReplies(connection.ReadReplies(4));
  ASSERT_EQ(replies.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(replies[i].first.rfind("HTTP/1.1 200", 0), 0u) << i << ": " << replies[i].first;
    EXPECT_GT(replies[i].second.size(), s_run.size()) << i;
  }
  const auto& [head, refusal] = replies[3];
  EXPECT_EQ(head.rfind("HTTP/1.1 429", 0), 0u) << head;
  // The next turn is at most half a second away, and Retry-After counts whole seconds, so the wait
  // is rounded up to 1.
  EXPECT_NE(head.find("\r\nRetry-After: 1\r\n"), std::string::npos) << head;
  EXPECT_EQ(nlohmann::json::parse(refusal).value("error", ""),
            "too many runs asked for from this address; try again later");

  // Other endpoints keep their own allowance; after the wait it was told, the address is served.
  EXPECT_EQ(_service->Api("leaderboards.php", {{"count", "10"}})->status, 200);
  // The second it was told plus 50 ms; at two per second that restores about two turns, and one is
  // used.
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  ASSERT_TRUE(connection.Send(request));
  const auto again = SplitReplies(connection.ReadReplies(1));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].first.rfind("HTTP/1.1 200", 0), 0u) << again[0].first;

  const auto metrics = _service->Client()->Get("/metrics");
  ASSERT_TRUE(metrics);
  // The line break after the 1 keeps counts such as 10 from matching.
  EXPECT_NE(metrics->body.find("flarewisp_run_refusals_total{cause=\"address_rate\"} 1\n"), std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find("flarewisp_http_requests_total{endpoint=\"run\",status=\"429\"} 1\n"),
            std::string::npos);
}

// The last argument names each test after its store; gtest accepts letters, digits and underscores
// in such names.
INSTANTIATE_TEST_SUITE_P(Stores, KeptRunsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace flarewisp::server::test
