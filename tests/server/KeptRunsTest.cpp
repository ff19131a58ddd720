// The runs the service keeps, against the real service over loopback on both stores: the run of a
// top player's best can be had from run.php, the top list marks who has one, and a session's runs
// stay with their first owner across a restart.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PostgresTestDatabase.h"
#include "game/RunRecord.h"
#include "server/Crypto.h"
#include "tests/server/ServiceHarness.h"
#include "tests/server/TempFolder.h"

namespace flarewisp::server::test {
namespace {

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
    ASSERT_TRUE(DecodeRunRecord(s_run, record, error)) << error;
    s_score = record.score;
    ASSERT_GT(s_score, 50);
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  void SetUp() override {
    ServiceHarness::Def def;
    def.verifiedScores = true;
    if (GetParam() == "postgres") {
      if (!PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
      _postgres.emplace();
      def.storeUrl = _postgres->Url();
    }
    _service.emplace(def);
  }

  httplib::Result Upload(const Login& who, std::int64_t score, const std::string& run) {
    return _service->InsertWithRun(who, score, run);
  }

  httplib::Result WatchRun(const std::string& userID) { return _service->Api("run.php", {{"userID", userID}}); }

  /// The top list's rows as userID -> hasRun.
  std::map<std::string, bool> RunMarks(int count) {
    const auto reply = _service->Api("leaderboards.php", {{"count", std::to_string(count)}});
    EXPECT_TRUE(reply && reply->status == 200);
    std::map<std::string, bool> marks;
    if (!reply) return marks;
    const auto body = nlohmann::json::parse(reply->body);
    for (const auto& row : body.at("data")) marks[row.at("userID").get<std::string>()] = row.value("hasRun", false);
    return marks;
  }

  static std::string Error(const httplib::Result& r) { return nlohmann::json::parse(r->body).value("error", ""); }

  static TempFolder* s_folder;
  static std::string s_run;
  static std::int64_t s_score;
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
  ASSERT_EQ(marks.size(), 6u);
  for (const auto& [userID, hasRun] : marks) EXPECT_EQ(hasRun, userID == who.userID) << userID;
}

TEST_P(KeptRunsTest, RunsOfPlayersWithoutOneOrBeyondTheTopHundredAreRefused) {
  const Login leader = _service->SandboxLogin("Leader");
  ASSERT_EQ(Upload(leader, s_score, s_run)->status, 200);
  // 150 players, nearly all of them far above the run's score, push the leader off the top 100.
  _service->GetStore().SeedSyntheticPlayers(1, 150);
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
    EXPECT_EQ(Error(reply).rfind(c.error, 0), 0u) << c.userID << ": " << reply->body;
  }
}

TEST_P(KeptRunsTest, AStolenRecordIsRefusedAfterARestart) {
  const Login owner = _service->SandboxLogin("Owner");
  ASSERT_EQ(Upload(owner, s_score, s_run)->status, 200);
  _service->Restart();
  const Login thief = _service->SandboxLogin("Thief");
  const auto stolen = Upload(thief, s_score, s_run);
  ASSERT_TRUE(stolen);
  EXPECT_EQ(stolen->status, 422) << stolen->body;
  EXPECT_EQ(Error(stolen), "run already used by another player");
  EXPECT_FALSE(_service->GetStore().FindPlayer(thief.userID));
  EXPECT_EQ(WatchRun(owner.userID)->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, KeptRunsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace flarewisp::server::test
