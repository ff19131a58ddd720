// Two services on one PostgreSQL, as behind a load balancer: writes through either show on
// both boards, and a token issued by one is accepted by the other.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "PostgresTestDatabase.h"
#include "ServiceHarness.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;
using test::ServiceHarness;

std::string Board(const ServiceHarness& service) {
  const auto res = service.Api("leaderboards.php", {{"count", "10"}});
  return res && res->status == 200 ? json::parse(res->body)["data"].dump() : "";
}

/// Reads both boards until they agree (bounded: the other server hears of a write a moment
/// after it commits) and returns the board.
std::string AgreedBoard(const ServiceHarness& a, const ServiceHarness& b) {
  std::string left;
  for (int attempt = 0; attempt < 250; ++attempt) {
    left = Board(a);
    if (!left.empty() && left == Board(b)) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "disagree: " + left + " vs " + Board(b);
}

TEST(SharedDatabase, TwoServersServeOneConsistentBoard) {
  if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
  test::PostgresTestDatabase database;
  ServiceHarness::Def def;
  def.storeUrl = database.Url();
  ServiceHarness first(def);
  ServiceHarness second(def);

  // Both boards are read (and cached) before the writes.
  EXPECT_EQ(Board(first), "[]");
  EXPECT_EQ(Board(second), "[]");

  std::vector<test::Login> players;
  for (int i = 0; i < 12; ++i) {
    // Logged in at one server, writing through the other: the token verifies on both.
    const ServiceHarness& issuer = i % 2 ? first : second;
    const ServiceHarness& writer = i % 2 ? second : first;
    players.push_back(issuer.SandboxLogin("Shared " + std::to_string(i)));
    ASSERT_EQ(writer.Insert(players.back(), "Shared " + std::to_string(i), std::to_string(1000 + 10 * i), "1"), 200);
  }
  const json board = json::parse(AgreedBoard(first, second));
  ASSERT_EQ(board.size(), 10u) << board.dump();
  for (int place = 0; place < 10; ++place) EXPECT_EQ(board[place]["userID"], players[11 - place].userID) << place;

  // A change through one server reaches the cached board of the other.
  ASSERT_EQ(second.Insert(players[0], "Climber", "5000", "2"), 200);
  const json after = json::parse(AgreedBoard(first, second));
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0]["userID"], players[0].userID);
  EXPECT_EQ(after[0]["userName"], "Climber");
  // The writing server shows it to its player at once.
  EXPECT_EQ(json::parse(Board(second))[0]["userName"], "Climber");
}

}  // namespace
}  // namespace flarewisp::server
