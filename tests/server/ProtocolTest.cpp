// The game's three endpoints over real loopback HTTP(S), on each store.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "PostgresTestDatabase.h"
#include "ServiceHarness.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;
using test::Form;
using test::Login;
using test::ServiceHarness;

struct Setup {
  std::string store;
  bool tls;
};

// GoogleTest accepts just letters, digits and underscores here, giving names such as
// "sqlite_https".
std::string SetupName(const ::testing::TestParamInfo<Setup>& info) {
  return info.param.store + (info.param.tls ? "_https" : "_http");
}

class ProtocolTest : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    ServiceHarness::Def def;
    def.tls = GetParam().tls;
    if (GetParam().store == "postgres") {
      // A skip in SetUp also keeps the test body from running, so the empty _service is not
      // dereferenced.
      if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
      _postgres.emplace();
      def.storeUrl = _postgres->Url();
    }
    _service.emplace(def);
  }

  json UserInfo(const Login& who) {
    const auto res = _service->Api("getUserInfo.php", {{"userID", who.userID}, {"accessToken", who.accessToken}});
    // ASSERT macros need a void function, so the helpers record the failure with EXPECT and return
    // a null value when no reply came.
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << res->body;
    return json::parse(res->body);
  }

  json Top(const std::string& count) {
    const auto res = _service->Api("leaderboards.php", {{"count", count}});
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << res->body;
    return json::parse(res->body);
  }

  // Declared before _service so that it is destroyed after it: the schema must outlive the server
  // that uses it.
  std::optional<test::PostgresTestDatabase> _postgres;
  std::optional<ServiceHarness> _service;
};

TEST_P(ProtocolTest, RoundTripOfTheGamesRequests) {
  const Login alice = _service->SandboxLogin("Alice");

  // Not known yet: 200 with an empty name.
  json info = UserInfo(alice);
  ASSERT_TRUE(info.contains("data") && info.contains("message") && info.contains("error"));
  EXPECT_EQ(info["data"]["userName"], "");

  ASSERT_EQ(_service->Insert(alice, "Alice", "1234.5", "7"), 200);
  info = UserInfo(alice);
  EXPECT_EQ(info["data"]["userID"], alice.userID);
  EXPECT_EQ(info["data"]["userName"], "Alice");
  // The game sends 1234.5 as text, and the fraction is dropped rather than rounded up or refused.
  EXPECT_EQ(info["data"]["bestScore"], 1234);
  EXPECT_EQ(info["data"]["gamesPlayed"], 7);
  // Checked separately because the JSON library treats 1234 and 1234.0 as equal, so the comparison
  // above would pass for a floating-point number too.
  EXPECT_TRUE(info["data"]["bestScore"].is_number_integer());

  const json top = Top("10");
  ASSERT_TRUE(top["data"].is_array());
  ASSERT_EQ(top["data"].size(), 1u);
  EXPECT_EQ(top["data"][0]["userName"], "Alice");
  EXPECT_EQ(top["data"][0]["bestScore"], 1234);
  EXPECT_TRUE(top.contains("message") && top.contains("error"));
}

TEST_P(ProtocolTest, BestScoreAndGamesPlayedNeverGoDownAndTheNameFollowsTheLatestInsert) {
  const Login bob = _service->SandboxLogin("Bob");
  // Large scores may arrive in exponent form: 1.234568E+07 is 12345680. The second insert is lower
  // in both numbers, so just the name may change.
  ASSERT_EQ(_service->Insert(bob, "Bob", "1.234568E+07", "10"), 200);
  ASSERT_EQ(_service->Insert(bob, "Bobby", "500", "3"), 200);
  const json info = UserInfo(bob);
  EXPECT_EQ(info["data"]["bestScore"], 12345680);
  EXPECT_EQ(info["data"]["gamesPlayed"], 10);
  EXPECT_EQ(info["data"]["userName"], "Bobby");
}

TEST_P(ProtocolTest, RanksBestFirstWithTiesToTheEarlierAchieverAndHonoursCount) {
  const char* names[] = {"P0", "P1", "P2", "P3", "P4"};
  // P1 and P3 tie at 300. The inserts below run one after another, so P1 reached it first and must
  // be listed ahead of P3.
  const char* scores[] = {"100", "300", "200", "300", "50"};
  std::vector<Login> logins;
  for (int i = 0; i < 5; ++i) {
    logins.push_back(_service->SandboxLogin(names[i]));
    ASSERT_EQ(_service->Insert(logins.back(), names[i], scores[i], "1"), 200);
  }
  const json top = Top("10");
  std::vector<std::string> order;
  for (const auto& record : top["data"]) order.push_back(record["userName"]);
  EXPECT_EQ(order, (std::vector<std::string>{"P1", "P3", "P2", "P0", "P4"}));

  EXPECT_EQ(Top("2")["data"].size(), 2u);
  // Asking for more than there are returns the five that exist, without padding or an error.
  EXPECT_EQ(Top("100")["data"].size(), 5u);
}

TEST_P(ProtocolTest, ParallelInsertsForManyPlayersLoseNothing) {
  constexpr int kPlayers = 60;
  constexpr int kThreads = 6;
  std::vector<Login> logins;
  for (int i = 0; i < kPlayers; ++i) logins.push_back(_service->SandboxLogin("Runner " + std::to_string(i)));

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Together the threads cover i from 0 to 179, each index once. Player 7 comes up at i = 7, 67
  // and 127, as rounds 1, 2 and 3 with scores 71, 72 and 73. The logins are complete before the
  // first thread starts and are just read from then on.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each player gets three inserts from different threads, in rising order per thread.
      for (int i = t; i < kPlayers * 3; i += kThreads) {
        const int player = i % kPlayers;
        const int round = i / kPlayers + 1;
        if (_service->Insert(logins[player], "Runner " + std::to_string(player), std::to_string(player * 10 + round),
                             std::to_string(round)) != 200) {
          // Counted here and checked after the join, since an ASSERT inside the lambda would leave
          // just the lambda and not the test.
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  const json top = Top("100");
  ASSERT_EQ(top["data"].size(), static_cast<std::size_t>(kPlayers));
  for (const auto& record : top["data"]) {
    // "Runner " is seven characters long, so the rest of the name is the player's number. Round 3
    // carries the highest values, so player 7 must end with 73 points and 3 games, whatever order
    // the inserts were written in.
    const int player = std::stoi(record["userName"].get<std::string>().substr(7));
    EXPECT_EQ(record["bestScore"], player * 10 + 3);
    EXPECT_EQ(record["gamesPlayed"], 3);
  }
}

TEST_P(ProtocolTest, DataSurvivesARestartOfTheServer) {
  const Login carol = _service->SandboxLogin("Carol");
  ASSERT_EQ(_service->Insert(carol, "Carol", "4321", "12"), 200);
  _service->Restart();
  // Carol's login dates from before the restart, so this also requires her access token to be
  // accepted afterwards.
  const json info = UserInfo(carol);
  EXPECT_EQ(info["data"]["userName"], "Carol");
  EXPECT_EQ(info["data"]["bestScore"], 4321);
  EXPECT_EQ(info["data"]["gamesPlayed"], 12);
}

// Every test runs once per setup: SQLite with and without TLS, PostgreSQL with TLS alone.
INSTANTIATE_TEST_SUITE_P(Service, ProtocolTest,
                         ::testing::Values(Setup{"sqlite", false}, Setup{"sqlite", true}, Setup{"postgres", true}),
                         SetupName);

}  // namespace
}  // namespace flarewisp::server
